// The date-book record layouts live with the setup program's, in shared/.
#pragma once

#include "shared/records.h"
