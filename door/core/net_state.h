// The network as the door sees it: the other boards' members, loaded for
// one match list and kept while that list is browsed.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/net/store.h"

struct NetState {
  std::vector<RemoteStore> stores;
  // Remote member k (from 1) of the list: store index and record index.
  struct Where {
    int32_t store, member;
  };
  std::vector<Where> members{Where{0, 0}};
};
