#pragma once

namespace app {

// The banner at the head of the message screens: "ZJ" and "Mail Server" in dark grey on a
// freshly opened screen, left open with font 10 size 5 in force.
void logoscreen();

}  // namespace app
