#include "mail/listing.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/globals.h"
#include "files/fixed_text.h"
#include "folder/mail_folder.h"
#include "mail/mailbox_screen.h"
#include "mail/msg.h"
#include "rules/names.h"
#include "screen/choice.h"
#include "screen/graphics.h"
#include "screen/title_box.h"
#include "screen/wrap.h"

namespace mail {
namespace {

using namespace screen;
using app::g;

constexpr char kStars[] =
    "/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*\n";

const MailboxScreen kInbox = {"Inbox Mail Information", 100,         "Msg Id  ",
                              "         From         ", msg::kFrmid, &msg::dispmsg};
const MailboxScreen kSent = {"Sent Mail Information",   130,        "Msg Id ",
                             "           To          ", msg::kToid, &msg::dispmsgs};

void heading(const MailboxScreen& screen) {
  title_box(screen.title, 11, screen.title_x);
  cout << "\n\n\n\n\n\n\n" << kStars;
  cout << screen.id_caption << screen.address_caption << "       Subject       "
       << "       Date       \n";
  cout << kStars;
}

// A row's four columns: the id, the address, the subject and the date text.
struct Row {
  int id;
  std::string_view address, subject, date;
};

// The row as one line, flushed: each column padded with blanks to its width, never cut. It is
// handed over in one piece, with whatever console output came before it, as a chain of padded
// stream insertions ended by std::endl would be.
void write_row(const Row& row) {
  // An id of at most six characters in its 8, each text field up to its whole width, the line end.
  char line[8 + msg::kFrmid.size + msg::kSub.size + msg::kMdate.size + 1];
  char* out = line;
  const auto column = [&](std::string_view text, std::size_t width) {
    out = std::copy(text.begin(), text.end(), out);
    if (text.size() < width) out = std::fill_n(out, width - text.size(), ' ');
  };
  char id[8];
  column(std::string_view(id, std::to_chars(id, id + sizeof id, row.id).ptr), 8);
  column(row.address, 22);
  column(row.subject, 20);
  column(row.date, 22);
  *out++ = '\n';
  write_flushed({line, static_cast<std::size_t>(out - line)});
}

// A text field of a record's image as the decoded record holds it: up to its terminator, at
// most its width less one (mdate, which needs none, all of its width).
std::string_view text_in(std::span<const std::uint8_t> image, files::Field field,
                         std::size_t longest) {
  const char* text = reinterpret_cast<const char*>(image.data() + field.offset);
  return {text, strnlen(text, longest)};
}

// The row of a record straight from its image: the fields the row does not show (the body
// above all) are never decoded.
void write_row_of(std::span<const std::uint8_t> image, files::Field address) {
  write_row({msg::id_in(image.first<msg::kImageSize>()), text_in(image, address, address.size - 1),
             text_in(image, msg::kSub, msg::kSub.size - 1),
             text_in(image, msg::kMdate, msg::kMdate.size)});
}

// How many console lines a record's row takes from column 1: one, or two where the address
// and the subject run past their columns far enough to pass column 80 (the id and the date never
// do). The same count as write_row_of's line would make.
int lines_of_row(std::span<const std::uint8_t> image, files::Field address) {
  const auto width = [&](files::Field field, std::size_t column) {
    return std::max(column, text_in(image, field, field.size - 1).size());
  };
  return static_cast<int>((8 + width(address, 22) + width(msg::kSub, 20) + 22) /
                          Console::kColumns) +
         1;
}

// The rows of a listing as the console is to end up with them. Where nothing is traced, a row
// that at least Console::kRows more rows follow would scroll off unseen, so only its lines are
// counted; the last rows, held back until the scan ends, are written. Traced, every row is.
class RowWriter {
 public:
  explicit RowWriter(files::Field address) : address_(address), traced_(output_traced()) {}

  void add(std::span<const std::uint8_t> images) {
    if (traced_) {
      for (std::size_t at = 0; at < images.size(); at += msg::kImageSize)
        write_row_of(images.subspan(at, msg::kImageSize), address_);
      return;
    }
    const std::size_t kept = kKept * msg::kImageSize;
    if (images.size() >= kept) {
      pass(held_);
      held_.clear();
      pass(images.first(images.size() - kept));
      images = images.last(kept);
    }
    held_.insert(held_.end(), images.begin(), images.end());
    if (held_.size() > kept) {
      pass(std::span(held_).first(held_.size() - kept));
      held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(kept));
    }
  }

  // Writes the rows held back.
  void finish() {
    for (std::size_t at = 0; at < held_.size(); at += msg::kImageSize)
      write_row_of(std::span(held_).subspan(at, msg::kImageSize), address_);
    held_.clear();
  }

 private:
  static constexpr std::size_t kKept = Console::kRows;  // a row takes one line at least

  void pass(std::span<const std::uint8_t> images) {
    std::int64_t lines = 0;
    for (std::size_t at = 0; at < images.size(); at += msg::kImageSize)
      lines += lines_of_row(images.subspan(at, msg::kImageSize), address_);
    if (lines > 0) pass_unseen_lines(lines);
  }

  files::Field address_;
  bool traced_;
  std::vector<std::uint8_t> held_;
};

// The heading and a row for every whole record; false when the mailbox cannot be opened.
// *listed tells a delete the records shown. g.m ends holding the last of them, as when every
// record is read into it.
bool list(const MailboxScreen& screen, const std::string& mailbox,
          std::unique_ptr<folder::ListedMessages>* listed) {
  std::array<std::uint8_t, msg::kImageSize> last;
  RowWriter rows(screen.address);
  bool any = false;
  const bool opened = folder::current().list_message_images(
      mailbox,
      [&](std::span<const std::uint8_t> images) {
        if (!any) heading(screen);
        any = true;
        rows.add(images);
        std::memcpy(last.data(), images.data() + images.size() - last.size(), last.size());
        return files::ScanStep::kContinue;
      },
      listed);
  rows.finish();
  if (opened && !any) heading(screen);
  if (any) g.m = msg::from_image(last);
  return opened;
}

// Why the mailbox could not be listed, for a line of its own; success when it is simply not
// there yet. Asked only once the listing failed, so that a listing opens its mailbox once.
files::Status why_not_listed(const std::string& mailbox) {
  return folder::current().read_mailbox(
      mailbox, [](std::int64_t, std::uint64_t) { return files::ScanStep::kStop; },
      [](std::span<const std::uint8_t>) { return files::ScanStep::kStop; });
}

enum class Pass { kAgain, kDone };

Pass one_pass(const MailboxScreen& screen, const std::string& mailbox) {
  clrscr();
  closegraph();
  initgraph();
  std::unique_ptr<folder::ListedMessages> listed;
  if (!list(screen, mailbox, &listed)) {
    // A mailbox that is there but cannot be opened says why on the line below, from its first
    // column as the other failure lines do, so that the reason keeps to one line.
    const files::Status why = why_not_listed(mailbox);
    cout << "\n\n\n\t\tYou Have No Mail \n";
    if (!why.ok()) cout << wrap_words(why.message(), "");
    cout << "\n\t\tPlease Any Key to continue.....";
    getch();
    return Pass::kDone;
  }
  cout << "\n\n\t\t1 for Read Message\n\t\t2 for Delete Message\n\t\t0 for Exit"
          "\n\t\tSelect Your Choice[0 to 2]:: ";
  switch (screen::read_choice().value_or(-1)) {
    case 0:
      return Pass::kDone;
    case 1:
      read_by_id(screen, mailbox);
      return Pass::kDone;
    case 2:
      delete_by_id(mailbox, *listed);
      return Pass::kDone;
    default:
      cout << "\n\t\tWrong Message ID.";
      getch();
      return Pass::kAgain;
  }
}

}  // namespace

void read_msg_inbox() {
  for (;;) {
    files::set_text(g.iid, rules::inbox_name(app::mailbox_owner()));
    if (one_pass(kInbox, g.iid) == Pass::kDone) break;
  }
  files::set_text(g.iid, "s");
}

void read_msg_sent() {
  while (one_pass(kSent, app::mailbox_owner()) == Pass::kAgain) {
  }
}

void msg::disp() const {
  write_row(
      {msgid, {frmid, strnlen(frmid, sizeof frmid)}, {sub, strnlen(sub, sizeof sub)}, date_text()});
}

void msg::disp1() const {
  write_row(
      {msgid, {toid, strnlen(toid, sizeof toid)}, {sub, strnlen(sub, sizeof sub)}, date_text()});
}

}  // namespace mail
