#pragma once

namespace app {

// The start menu, again and again until the user chooses Exit.
void loginscr();

// The sign-in form: id and password, handed to the sign-in check.
void signin_form();

}  // namespace app
