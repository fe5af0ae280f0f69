/*
 * Exercises the model behind a fixed-width hex entry field. It keeps upper-case text of four or
 * eight digits, a typing position, and a value that GetValue refreshes by parsing the text. Type
 * overwrites the digit at the position, moves on with wrap-around and returns the next one-digit
 * selection, or nothing for a non-hex key. SetValue and SetDigitCount format from the stored
 * value, while SetText and an initial text are taken only when length and digits fit.
 */
#include "platform/dialog/HexEditModel.h"

#include <gtest/gtest.h>

namespace tovrin::dialog {
namespace {

using Selection = HexEditModel::Selection;

// The EXPECT flags a fixture text the model refuses instead of letting the test run on an
// unexpected starting text.
HexEditModel ModelShowing(int digits, const char* text) {
    HexEditModel model(digits);
    EXPECT_TRUE(model.SetText(text));
    return model;
}

TEST(HexEditModel, TypingOverwritesFromThePositionAndWraps) {
    HexEditModel model = ModelShowing(4, "3FFF");
    EXPECT_EQ(model.Type('1'), (Selection{1, 1}));
    EXPECT_EQ(model.Type('2'), (Selection{2, 1}));
    EXPECT_EQ(model.Text(), "12FF");
    EXPECT_EQ(model.Position(), 2);
    EXPECT_EQ(model.Type('3'), (Selection{3, 1}));
    EXPECT_EQ(model.Type('4'), (Selection{0, 1}));  // the first digit is selected again
    EXPECT_EQ(model.Text(), "1234");
    EXPECT_EQ(model.Position(), 0);

    HexEditModel wide = ModelShowing(8, "3FFFFFFF");
    // Ten keys over eight digits: 0 to 7 fill the field, then 8 and 9 overwrite digits 0 and 1,
    // leaving the position at 2.
    for (char c : std::string("0123456789")) wide.Type(c);
    EXPECT_EQ(wide.Text(), "89234567");
    EXPECT_EQ(wide.Position(), 2);
}

TEST(HexEditModel, OnlyHexadecimalKeysType) {
    HexEditModel model = ModelShowing(4, "0000");
    struct Case {
        char key;
        bool types;
    };
    const Case cases[] = {{'a', true},  {'F', true},  {'9', true},   {'G', false},  {'g', false},
                          {'.', false}, {' ', false}, {'\b', false}, {'\0', false}, {'\xB0', false}};
    for (const Case& c : cases) {
        const std::string before = model.Text();
        const int position = model.Position();
        // Refused keys must leave text and position as they were, and no key may change the text's
        // length.
        const auto selection = model.Type(c.key);
        EXPECT_EQ(selection.has_value(), c.types) << int(c.key);
        if (!c.types) {
            EXPECT_EQ(model.Text(), before);
            EXPECT_EQ(model.Position(), position);
        }
        EXPECT_EQ(model.Text().size(), 4u);
    }
    EXPECT_EQ(model.Text(), "AF90");  // typed upper-case, position wrapped once
}

TEST(HexEditModel, AClickSelectsTheFirstDigitButKeepsThePosition) {
    HexEditModel model = ModelShowing(4, "3FFF");
    model.Type('1');
    model.Type('2');
    // ClickSelection is static and touches no model, so a click changes only what the field
    // highlights.
    EXPECT_EQ(HexEditModel::ClickSelection(), (Selection{0, 1}));
    model.Type('7');  // the click did not move the position: the third digit changes
    EXPECT_EQ(model.Text(), "127F");
}

TEST(HexEditModel, SetValueShowsTheDigitCount) {
    struct Case {
        int digits;
        uint32_t value;
        const char* text;
    };
    const Case cases[] = {{4, 0x12345, "2345"},
                          {8, 0x12345, "00012345"},
                          {8, 0xFFFFFFFF, "FFFFFFFF"},
                          {3, 0xABCD, "ABCD"}};  // any other count is 4
    for (const Case& c : cases) {
        HexEditModel model(c.digits);
        model.SetValue(c.value);
        EXPECT_EQ(model.Text(), c.text);
        // With four digits 0x12345 shows as 2345, yet Value still returns the full 0x12345 that
        // was set.
        EXPECT_EQ(model.Value(), c.value);
    }
}

TEST(HexEditModel, SetTextRefusesAnotherLengthAndKeepsTheText) {
    HexEditModel model = ModelShowing(4, "3FFF");
    model.SetValue(0x1234);
    // Each bad text has the wrong length, a non-hex character, or full-width digits whose
    // multi-byte form is also too long.
    for (const char* bad : {"", "123", "12345", "12G4", " 123", "１２３４"}) {
        EXPECT_FALSE(model.SetText(bad)) << bad;
        EXPECT_EQ(model.Text(), "1234");
    }
    EXPECT_TRUE(model.SetText("abcd"));
    EXPECT_EQ(model.Text(), "ABCD");
    EXPECT_EQ(model.Value(), 0x1234u);  // until the text is read
    EXPECT_EQ(model.GetValue(), 0xABCDu);
    EXPECT_EQ(model.Value(), 0xABCDu);
}

// The Workbench's fields start from the dialog's initial texts.
TEST(HexEditModel, StartsFromAnInitialTextOnlyWhenItIsWellFormed) {
    struct Case {
        int digits;
        const char* text;
        const char* shown;
        uint32_t read;
    };
    // A text of the wrong length for the digit count, such as 3FFF for eight digits, is replaced
    // by zeros of that count.
    const Case cases[] = {
        {4, "3FFF", "3FFF", 0x3FFF},    {8, "3fffffff", "3FFFFFFF", 0x3FFFFFFF},
        {8, "00000001", "00000001", 1}, {4, "3FF", "0000", 0},
        {4, "12345", "0000", 0},        {8, "3FFF", "00000000", 0},
    };
    for (const Case& c : cases) {
        HexEditModel model(c.digits, c.text);
        EXPECT_EQ(model.Text(), c.shown) << c.text;
        EXPECT_EQ(model.Value(), 0u) << c.text;  // until the text is read
        EXPECT_EQ(model.GetValue(), c.read) << c.text;
    }
}

TEST(HexEditModel, ChangingTheDigitCountKeepsTheValueAndRestartsTyping) {
    HexEditModel model(4);
    model.SetValue(0x3FFF);
    model.Type('1');
    // The typed '1' changed only the text; the stored value is still 0x3FFF, so eight digits show
    // 00003FFF rather than 00001FFF.
    model.SetDigitCount(8);
    EXPECT_EQ(model.Text(), "00003FFF");
    EXPECT_EQ(model.Position(), 0);
    // Accepts judges text against the new count: eight digits pass, four no longer do.
    EXPECT_TRUE(model.Accepts("3FFFFFFF"));
    EXPECT_FALSE(model.Accepts("3FFF"));
}

}  // namespace
}  // namespace tovrin::dialog
