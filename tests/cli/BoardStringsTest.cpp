// The board's strings through the command line: each kind listed whole, in text and in
// JSON, and picked by --serial with the text that list printed.

#include "BoardStrings.h"
#include "Machine.h"

#include <nlohmann/json.hpp>

namespace zaprix::test {
namespace {

TEST(CliBoardStrings, ListedWholeAndPickedBySerial) {
    Machine machine;
    for (const auto& s : BoardStrings()) {
        auto board = device::sim::MakeBoard(s.units);
        board.manufacturer = s.units;
        board.product = s.units;
        machine.platform.Plug(board);
    }
    const Outcome listed = machine.Run({"list", "--json"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const auto boards = nlohmann::json::parse(listed.out);
    ASSERT_EQ(boards.size(), BoardStrings().size());
    const Outcome text = machine.Run({"list"});
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const auto& s = BoardStrings()[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(boards[i].at("serial").get<std::string>(), s.text);
        EXPECT_NE(text.out.find(s.text + "  "), std::string::npos) << text.out;

        const Outcome shown = machine.Run({"show", "--serial", s.text});
        ASSERT_EQ(shown.code, 0) << shown.err;
        EXPECT_NE(shown.out.find("Serial:       " + s.text + "\n"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("Manufacturer: " + s.text + "\n"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("Product:      " + s.text + "\n"), std::string::npos) << shown.out;
    }
}

}  // namespace
}  // namespace zaprix::test
