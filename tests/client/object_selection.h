// The Object Selection dialog of the request tools (kv_get, kv_set, kv_poll) as their tests and
// demos drive it: the commands that open it and the ids of the controls all of them show.
#pragma once

namespace kvtest::object_selection {

// The menu commands that open the dialog: by address, by name string, by identifier.
constexpr int kMenuAddress = 112;
constexpr int kMenuString = 101;
constexpr int kMenuOid = 110;

constexpr int kAgentCombo = 1006;
constexpr int kCommunityCombo = 1007;
// The five rows: the variable's combo box and the value's field beside it.
constexpr int kRowCombo[5] = {1001, 1009, 1011, 1013, 1014};
constexpr int kRowValue[5] = {1008, 1010, 1012, 1000, 1015};

} // namespace kvtest::object_selection
