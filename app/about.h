#pragma once

namespace app {

// The project's title page; returns after one key with the graphics screen closed.
void aboutas();

}  // namespace app
