// ZenthoMarlo: the program a player opens first.
#include "kovo_launcher/screens/launcher.hpp"

int main() { return kovo_launcher::run_program(); }
