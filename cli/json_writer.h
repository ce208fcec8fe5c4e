// SPDX-License-Identifier: MIT
// A small writer of indented JSON text: objects, arrays, strings, integers,
// booleans and null. Strings are escaped as JSON requires; bytes that are not UTF-8
// become U+FFFD so that the output is always valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovra_tool {

class JsonWriter {
  public:
    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The name of the next member of the current object.
    void key(std::string_view name);
    void string(std::string_view value);
    void number(uint64_t value);
    void number(int64_t value);
    void boolean(bool value);
    void null();

    // The text written so far; a complete document once every object and
    // array is closed. Ends with a newline.
    std::string text() const { return text_ + "\n"; }

  private:
    void begin_value();
    void open(char bracket);
    void close(char bracket);
    void newline();

    std::string text_;
    std::vector<bool> empty_; // per open object or array: no member written yet
    bool after_key_ = false;
};

// value as the body of a JSON string literal (without the quotes).
std::string json_escape(std::string_view value);

} // namespace kovra_tool
