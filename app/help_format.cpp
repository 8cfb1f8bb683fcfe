#include "app/help_format.h"

#include <sstream>
#include <string>

namespace app {
namespace {

constexpr std::size_t kColumns = 80;
constexpr std::size_t kNameColumns = 24;  // "  --password-stdin" and a gap

// `text` cut into lines of at most `width` characters at blanks; a line break in it stays.
std::string wrap(const std::string& text, std::size_t width) {
  std::string out, line, word;
  std::istringstream paragraphs(text);
  for (std::string paragraph; std::getline(paragraphs, paragraph);) {
    if (!out.empty()) out += '\n';
    std::istringstream words(paragraph);
    line.clear();
    while (words >> word) {
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        out += line + '\n';
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    out += line;
  }
  return out;
}

class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    column_width(kNameColumns);
    label("SUBCOMMAND", "COMMAND");
  }

  // The page of `app`, each group of options after one blank line.
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return CLI::Formatter::make_help(app, name, mode);
    std::string out = make_description(app) + make_usage(app, name) + make_positionals(app);
    for (const std::string& group : app->get_groups()) {
      const auto options = app->get_options([&](const CLI::Option* opt) {
        return opt->get_group() == group && opt->nonpositional();
      });
      if (!group.empty() && !options.empty()) out += make_group(group, false, options);
    }
    return out + make_subcommands(app, mode) + "\n" + make_footer(app);
  }

  // A positional's name alone: its type and "REQUIRED" say nothing the usage line does not.
  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    std::stringstream out;
    CLI::detail::format_help(out,
                             is_positional ? make_option_name(opt, true)
                                           : make_option_name(opt, false) + make_option_opts(opt),
                             wrap(make_option_desc(opt), kColumns - kNameColumns),
                             kNameColumns);
    return out.str();
  }

  std::string make_subcommand(const CLI::App* sub) const override {
    std::stringstream out;
    CLI::detail::format_help(out, sub->get_display_name(true),
                             wrap(summary(sub->get_description()), kColumns - kNameColumns),
                             kNameColumns);
    return out.str();
  }

  std::string make_description(const CLI::App* app) const override {
    const std::string text = app->get_description();
    return text.empty() ? "" : wrap(text, kColumns) + "\n\n";
  }

  std::string make_footer(const CLI::App* app) const override {
    const std::string text = app->get_footer();
    return (text.empty() ? "" : wrap(text, kColumns) + "\n\n") +
           "The manual: man zjmail\n";
  }

 private:
  // A command's first sentence, for the list of commands; its own --help gives the rest.
  static std::string summary(const std::string& description) {
    const std::size_t end = description.find(". ");
    return end == std::string::npos ? description : description.substr(0, end + 1);
  }
};

}  // namespace

std::shared_ptr<CLI::Formatter> help_formatter() { return std::make_shared<HelpFormatter>(); }

}  // namespace app
