// menu_state.cpp: enabled and checked state of menu items and the state of
// toolbar buttons, kept once for both platforms. Items never touched are
// enabled and unchecked; buttons start released.
#include <map>

#include "platform/mirror.h"
#include "platform/platform.h"

namespace platform {
namespace {

struct ItemState {
  bool enabled = true;
  bool checked = false;
};

std::map<int, ItemState>& Items() {
  static std::map<int, ItemState> items;
  return items;
}
std::map<int, ButtonState>& Buttons() {
  static std::map<int, ButtonState> buttons;
  return buttons;
}

}  // namespace

void EnableMenuItem(int id, bool enabled) {
  Items()[id].enabled = enabled;
  MenuItemMirror(id);
}
void CheckMenuItem(int id, bool checked) {
  Items()[id].checked = checked;
  MenuItemMirror(id);
}
bool MenuItemEnabled(int id) {
  auto it = Items().find(id);
  return it == Items().end() || it->second.enabled;
}
bool MenuItemChecked(int id) {
  auto it = Items().find(id);
  return it != Items().end() && it->second.checked;
}
void DrawToolbarButton(int button, ButtonState state) {
  Buttons()[button] = state;
  DrawToolbarButtonMirror(button, state);
}
ButtonState ToolbarButton(int button) {
  auto it = Buttons().find(button);
  return it == Buttons().end() ? ButtonState::Released : it->second;
}
void ResetMenuState() {
  Items().clear();
  Buttons().clear();
}

}  // namespace platform
