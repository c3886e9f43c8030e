#include "door/bbs/dropfile.h"

void ReadDropFile(Session&) {}
