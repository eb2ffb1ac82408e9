// What the README says of the program that changes with the code: the
// options of farsk-run against its --help, and the supported boards and
// the counts that follow from them against the board table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nes_mmc/mapper.h"

namespace {

std::string Readme() {
  std::ifstream in(std::string(FARSK_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text from the heading to the next heading of its level or above.
std::string Section(const std::string& text, const std::string& heading) {
  const size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  const size_t end = text.find("\n## ", start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The options a list item names before its dash: "- `--frames N`,
// `--instructions N` — how long..." names "--frames N" and
// "--instructions N". "(or `-h`)" names a short form, left out.
std::set<std::string> ReadmeOptions(const std::string& section) {
  std::set<std::string> options;
  for (const std::string& line : Lines(section)) {
    if (line.rfind("- `-", 0) != 0) continue;
    const std::string names = line.substr(0, line.find(" — "));
    for (size_t open = names.find('`'); open != std::string::npos; open = names.find('`', open + 1)) {
      const size_t close = names.find('`', open + 1);
      const std::string name = names.substr(open + 1, close - open - 1);
      if (name.rfind("--", 0) == 0) options.insert(name);
      open = close;
    }
  }
  return options;
}

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, got);
    ::pclose(pipe);
  }
  return out;
}

// "  --frames N    run N frames" gives "--frames N", "  --help, -h  ..."
// gives "--help".
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  for (const std::string& line : Lines(help)) {
    if (line.rfind("  --", 0) != 0) continue;
    std::string label = line.substr(2, line.find("  ", 2) - 2);
    label = label.substr(0, label.find(", "));
    options.insert(label);
  }
  return options;
}

TEST(Readme, NamesEveryOptionOfFarskRunThatItsHelpLists) {
  const std::set<std::string> readme = ReadmeOptions(Section(Readme(), "## farsk-run"));
  const std::set<std::string> help = HelpOptions(Output(std::string("\"") + FARSK_RUN + "\" --help"));
  ASSERT_GT(help.size(), 10u) << "farsk-run --help gave too little";
  EXPECT_EQ(readme, help);
}

// "0-11, 15-19, 21, 22, 33 and 34": runs of three numbers or more as a range.
std::string BoardList() {
  std::vector<std::string> items;
  const auto& boards = nes_mmc::Boards;
  for (size_t i = 0; i < boards.size();) {
    size_t last = i;
    while (last + 1 < boards.size() && boards[last + 1].Number == boards[last].Number + 1) ++last;
    if (last - i >= 2) {
      items.push_back(std::to_string(boards[i].Number) + "-" + std::to_string(boards[last].Number));
    } else {
      for (size_t k = i; k <= last; ++k) items.push_back(std::to_string(boards[k].Number));
    }
    i = last + 1;
  }
  std::string list;
  for (size_t k = 0; k < items.size(); ++k) list += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
  return list;
}

std::string Thousands(size_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return out;
}

TEST(Readme, BoardsAndTheCountsThatFollowFromThemAreTheBoardTables) {
  const std::string readme = Readme();
  EXPECT_NE(readme.find("\nSupported mapper boards: " + BoardList() + " (mapper"), std::string::npos) << BoardList();
  const size_t boards = nes_mmc::Boards.size();
  // The hostile-header sweep: every board started with PRG counts 1, 2 and
  // 255 and each of the four CHR counts; the rest of the 4,096 files not.
  const size_t started = boards * 3 * 4;
  EXPECT_NE(readme.find("| 4,096 files | " + Thousands(started) + " (supported board with PRG-ROM) started"),
            std::string::npos)
      << started;
  EXPECT_NE(readme.find("; " + Thousands(4096 - started) + " loaded but not started"), std::string::npos);
  // The bank stress: every board with three CHR sizes.
  EXPECT_NE(readme.find("| " + std::to_string(boards) + " boards × 3 CHR sizes |"), std::string::npos) << boards;
}

}  // namespace
