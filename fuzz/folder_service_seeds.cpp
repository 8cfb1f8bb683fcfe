// Writes the seeds of folder_service_fuzz: for every request kind of the wire a short
// conversation that makes it, once signed in as ann, once as the administrator and once signed
// in as nobody. Run it again whenever the wire changes:
//
//   folder_service_seeds fuzz/corpus/folder_service          writes them
//   folder_service_seeds --check fuzz/corpus/folder_service  fails when one differs
//
// Inputs that once failed (regression-*) are kept beside them and left alone.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/fixed_text.h"
#include "folder/wire.h"
#include "fuzz/folder_service_input.h"
#include "rules/account.h"
#include "rules/message.h"
#include "rules/names.h"
#include "rules/sign_in.h"

namespace {

namespace input = fuzzing::service_input;
using folder::wire::Kind;
using folder::wire::Writer;
using Frames = std::vector<std::vector<std::uint8_t>>;

// One file of the corpus: its name inside the directory, and its whole contents as input::join
// lays them out.
struct Seed {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// Who a seed's opening signs in, and the mailboxes that are then the signed-in owner's.
struct Who {
  // Ends the seed's file name, so it must differ for each opening or one seed would overwrite
  // another.
  const char* suffix;
  input::Opening opening;
  std::string owner;  // whose mailboxes the requests name (ann's when nobody is signed in)
};

// Returns the frame by value, so it outlives the temporary Writer it is usually built in.
std::vector<std::uint8_t> bytes(const Writer& w) { return w.bytes(); }

// Carl's address is neither of the two the scratch folder starts with, so registering him meets no
// duplicate. The register seed then signs in with this address and password, so change them
// together.
std::vector<std::uint8_t> new_account() {
  rules::Account a;
  files::set_text(a.fname, "Carl");
  files::set_text(a.lname, "Berg");
  files::set_text(a.city, "Bergen");
  files::set_text(a.email, "carl@x.org");
  files::set_text(a.pass, "pw");
  const auto image = a.image();
  return bytes(Writer(Kind::kRegister).image(image));
}

// The recipient goes in three times: as the address, through the inbox name and inside the message
// image. Sender and date are left unset, since the fuzz target requires stored mail to carry the
// service's own stamp.
std::vector<std::uint8_t> delivery(const char* to) {
  rules::Message m;
  m.setmsgid(17);
  files::set_text(m.toid, to);
  files::set_text(m.sub, "Tomorrow");
  files::set_text(m.body, "Ten o'clock.");
  const auto image = m.image();
  return bytes(Writer(Kind::kDeliver).text(to).text(rules::inbox_name(to)).image(image));
}

// Serves both kScanMessages and kReadMailbox, whose requests alike carry one mailbox name.
std::vector<std::uint8_t> scan(Kind kind, const std::string& mailbox) {
  return bytes(Writer(kind).text(mailbox));
}

// The frames after the opening that make a request of `kind`, with what it needs first.
Frames requests(Kind kind, const Who& who) {
  const std::string inbox = rules::inbox_name(who.owner);
  switch (kind) {
    case Kind::kHello:
      // The first frame is the conversation's own hello, because seeds() sets own_hello for this
      // kind; the target puts the opening's sign-in between it and the kStanding request.
      return {bytes(Writer(Kind::kHello).u32(folder::wire::kVersion)),
              bytes(Writer(Kind::kStanding).text(input::kBob))};
    case Kind::kTag:
      return {bytes(Writer(Kind::kTag).text("192.0.2.7"))};
    case Kind::kSignIn:
      // The first try differs from bob's stored address and password only in the case of letters;
      // the second has his exact address and another password.
      return {bytes(Writer(Kind::kSignIn).text("BOB@x.org").text("secret")),
              bytes(Writer(Kind::kSignIn).text(input::kBob).text("wrong"))};
    case Kind::kSignOut:
      // The scan comes after the sign-out, so it is asked with nobody signed in whatever the
      // opening was.
      return {bytes(Writer(Kind::kSignOut)), scan(Kind::kScanMessages, inbox)};
    case Kind::kFindAccount:
      return {bytes(Writer(Kind::kFindAccount).text(input::kBob)),
              bytes(Writer(Kind::kFindAccount).text("nobody@x.org"))};
    case Kind::kStanding:
      return {bytes(Writer(Kind::kStanding).text("carl@x.org")),
              bytes(Writer(Kind::kStanding).text("sbob@x.org"))};
    case Kind::kRegister:
      return {new_account(), bytes(Writer(Kind::kSignIn).text("carl@x.org").text("pw"))};
    case Kind::kDeliver:
      return {delivery(input::kBob)};
    case Kind::kKeepSent:
      // A kKeepSent frame has no fields to name a message, so a delivery goes before it.
      return {delivery(input::kBob), bytes(Writer(Kind::kKeepSent))};
    case Kind::kScanMessages:
      // The owner's inbox, then the sent file, which goes by the owner's bare name.
      return {scan(Kind::kScanMessages, inbox), scan(Kind::kScanMessages, who.owner)};
    case Kind::kDeleteMessages:
      // 16 is the message id the fuzz target gives the mail it seeds between ann and bob;
      // delivery() uses 17.
      return {scan(Kind::kScanMessages, inbox),
              bytes(Writer(Kind::kDeleteMessages).text(inbox).i32(16).u32(1).i64(0))};
    case Kind::kRemoveAccount:
      return {bytes(Writer(Kind::kRemoveAccount).text(who.owner))};
    case Kind::kScanAccounts:
      return {bytes(Writer(Kind::kScanAccounts))};
    case Kind::kReadMailbox:
      return {scan(Kind::kReadMailbox, inbox), scan(Kind::kReadMailbox, who.owner)};
    case Kind::kCheck:
      return {bytes(Writer(Kind::kCheck).u8(0)), bytes(Writer(Kind::kCheck).u8(1))};
    default:
      // A kind listed in kRequestKinds but without a case above ends here, and its seed would hold
      // the opening byte and no frames.
      return {};
  }
}

struct KindName {
  Kind kind;
  const char* name;
};

// A request kind missing from this table gets no seed. Names must be distinct, and renaming one
// leaves the old file in the corpus, as nothing here deletes files and --check looks only at the
// names now made.
constexpr KindName kRequestKinds[] = {
    {Kind::kHello, "hello"},
    {Kind::kTag, "tag"},
    {Kind::kSignIn, "sign-in"},
    {Kind::kSignOut, "sign-out"},
    {Kind::kFindAccount, "find-account"},
    {Kind::kStanding, "standing"},
    {Kind::kRegister, "register"},
    {Kind::kDeliver, "deliver"},
    {Kind::kKeepSent, "keep-sent"},
    {Kind::kScanMessages, "scan-messages"},
    {Kind::kDeleteMessages, "delete-messages"},
    {Kind::kRemoveAccount, "remove-account"},
    {Kind::kScanAccounts, "scan-accounts"},
    {Kind::kReadMailbox, "read-mailbox"},
    {Kind::kCheck, "check"},
};

// Makes one seed for each pair of kind and opening, then one more: 15 kinds by 3 openings and the
// old hello give 46.
std::vector<Seed> seeds() {
  const Who everyone[] = {{"as-ann", input::Opening::kAnn, input::kAnn},
                          {"as-admin", input::Opening::kAdministrator, rules::kAdministratorId},
                          {"signed-out", input::Opening::kNobody, input::kAnn}};
  std::vector<Seed> out;
  for (const KindName& k : kRequestKinds) {
    for (const Who& who : everyone) {
      input::Input in;
      in.signed_in = who.opening;
      // For other kinds the target sends the right hello itself. In hello-as-ann the opening byte
      // is 1 | 4 = 5, in check-as-admin it is 3.
      in.own_hello = k.kind == Kind::kHello;
      in.frames = requests(k.kind, who);
      out.push_back({std::string(k.name) + "-" + who.suffix, input::join(in)});
    }
  }
  // A client of another build is refused at its hello.
  input::Input old;
  old.own_hello = true;
  old.frames = {bytes(Writer(Kind::kHello).u32(folder::wire::kVersion - 1)),
                bytes(Writer(Kind::kScanAccounts))};
  out.push_back({"hello-of-another-version", input::join(old)});
  return out;
}

// A file that cannot be opened reads as empty. That never equals a seed, which has at least its
// opening byte, so --check counts a missing file as stale.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: folder_service_seeds [--check] DIR\n");
    return 2;
  }
  // The directory is the last argument in both forms of the command.
  const std::filesystem::path dir = argv[argc - 1];
  int stale = 0;
  for (const Seed& seed : seeds()) {
    const std::filesystem::path path = dir / seed.name;
    if (check) {
      if (read_file(path) != seed.bytes) {
        std::fprintf(stderr, "%s is not the seed the wire now makes: run folder_service_seeds\n",
                     path.c_str());
        // Counts on instead of stopping, so one run names every stale seed.
        ++stale;
      }
      continue;
    }
    // Binary mode keeps newline bytes in a frame from being translated, and trunc drops the tail
    // of a longer old seed. The directory is not created, so a missing one fails the open and ends
    // the run.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()),
              static_cast<std::streamsize>(seed.bytes.size()));
    if (!out) {
      std::fprintf(stderr, "could not write %s\n", path.c_str());
      return 1;
    }
  }
  // Only --check raises stale, so a run that wrote every seed returns 0.
  return stale == 0 ? 0 : 1;
}
