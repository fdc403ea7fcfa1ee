#ifndef ZIRADIZI_CORE_SPLIT_H
#define ZIRADIZI_CORE_SPLIT_H

// Two small parsers that turn one line of text into a list of values. Both
// allow quoting so that a value may hold blanks. A blank is any of
// " \t\n\v\f\r".

#include <string>
#include <vector>

// A comma-separated list as users type it in options and as build
// descriptions hold it: ` a , b ,c ` gives {"a", "b", "c"}.
//  - Blanks around items are dropped; empty items (a leading comma, two
//    commas in a row) are skipped; a trailing comma adds nothing.
//  - A double-quoted item may hold blanks and commas; \" stands for a double
//    quote, any other backslash is kept as it is. Without a closing quote the
//    item runs to the end of the text. Text between a closing quote and the
//    next comma is ignored.
//  - A plain item followed, after blanks, by anything but a comma or the end
//    (`a b`) raises the catalogue text "err_csv_no_quote" with all codes 0,
//    so that a catcher fills them.
std::vector<std::string> parse_csv_list(const std::string& text);

// Blank-separated values as package tools print them and as the web
// interface passes them.
//  - "..." holds anything; a backslash takes the next character literally
//    (a backslash at the very end of the line is kept as a backslash).
//  - '...' holds anything, with no escapes.
//  - Otherwise a value runs to the next blank; quotes and backslashes inside
//    it are plain characters.
//  - A quote left open runs to the end of the line (an opening quote as the
//    last character gives an empty value); "" and '' give an empty value.
//  - A closing quote followed by anything but a blank or the end (`"x"y`)
//    raises "err_spsepval" naming the whole line, codes (0, 1, 1, 2).
std::vector<std::string> split_space_separated(const std::string& line);

#endif
