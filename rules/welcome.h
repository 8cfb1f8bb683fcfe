#pragma once
// The welcome message every new account finds in its inbox.

#include <ctime>
#include <string_view>

#include "rules/message.h"

namespace rules {

// The sender the welcome message names: no account can have it (rules/address.h).
inline constexpr char kWelcomeSender[] = "Administrator";

// Makes `m` the welcome message for the display name: id 1, from kWelcomeSender, subject
// "WELCOME" and the welcome text greeting the name (cut to the body's width). Its recipient
// and date are left as they were.
void make_welcome(Message& m, std::string_view display_name);

// The welcome message for the display name, stamped `now`.
Message welcome_message(std::string_view display_name, const std::tm& now);

}  // namespace rules
