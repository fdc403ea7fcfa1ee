#include "messages/messages.h"

// The start-up of the installer. For now it only makes the catalogue's first
// lookup, the program's display name, as the full start-up will.
int main() {
  Messages::getMessage("Ziradizi");
  return 0;
}
