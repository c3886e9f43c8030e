/*
 * Two flags about the caller, both false until something sets them.
 */
#pragma once

struct Rights {
  bool is_sysop = false;
  bool is_new_member = false;
};
