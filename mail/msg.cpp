#include "mail/msg.h"

#include <cassert>
#include <string>

#include "app/globals.h"
#include "base/clock.h"
#include "rules/date_text.h"
#include "rules/welcome.h"

namespace mail {

void msg::gettime() {
  const std::tm now = base::local_now();
  stamp(now);
  // The whole text stays for app::g.date, which points at the last one made.
  static std::string whole;
  whole = rules::date_stamp(now);
  app::g.date = whole.c_str();
}

void msg::setdefaultmsg(const char* n) {
  assert(n != nullptr);
  rules::make_welcome(*this, n);
  gettime();
}

}  // namespace mail
