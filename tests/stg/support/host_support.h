// Support for the script host's tests: a host of any kind made from a file text the way the
// game's hosts make theirs (the "#include_script" expansion of the whole file, the block after
// its word, the "#include_function" expansion of the block, the line offset of its brace), and
// the recorded message boxes.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text_util.h"
#include "platform/app_dir.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "stg/host/builtin_table.h"
#include "stg/host/script_kw_base.h"

namespace stg_test {

class Host : public CSTGScriptKWBase {
 public:
  // `utf8_text` is the file's text; `path` is relative to the application folder. Rows of
  // `extra` join the kind's table for this host alone (test-only built-ins).
  Host(STGScriptKind kind, const std::string& path, const std::string& utf8_text,
       const std::vector<kw::builtin_entry>& extra = {}) {
    m_scriptPath = plat::AppDirectory() + cp932::FromUtf8(path);
    std::string file = cp932::FromUtf8(utf8_text);
    std::string text = ExpandIncludeFunction(file, "#include_script");
    if (text.empty()) {
      m_ended = 1;
      return;
    }
    m_text = std::make_shared<const std::string>(text);
    size_t word = text.find("script_main");
    size_t brace = text.find('{', word == std::string::npos ? 0 : word);
    std::string block;
    if (brace == std::string::npos ||
        ExtractBracketText(block, text.c_str() + brace, "{", "}", nullptr) == nullptr) {
      m_ended = 1;
      return;
    }
    block = ExpandIncludeFunction(block, "#include_function");
    if (block.empty()) {
      m_ended = 1;
      return;
    }
    m_source = std::make_shared<const std::string>(block);
    m_lineOffset = CountLines(brace);
    if (extra.empty()) {
      m_engine = CompileForKind(kind, &Types(), block);
    } else {
      std::vector<kw::builtin_entry> rows = GetBuiltinTable(kind).entries;
      rows.insert(rows.end(), extra.begin(), extra.end());
      m_engine = std::make_shared<kw::script_engine>(&Types(), block, static_cast<int>(rows.size()),
                                                     rows.data());
    }
    if (StartScript()) CallEvent("Initialize");
  }
  ~Host() override {
    if (m_ended == 0) CallEvent("Finalize");
  }
  // The built-ins' tests end no play: a plain enemy's row.
  ScriptHost ErrorHost() const override { return ScriptHost::kKwEnemy; }

  // Outlives every engine of the tests, as the play's outlives the play's scripts.
  static kw::script_type_manager& Types() {
    static kw::script_type_manager types;
    return types;
  }
};

// The boxes shown since the last call, as UTF-8 "caption|text".
inline std::vector<std::string> TakeBoxes() {
  std::vector<std::string> out;
  for (const plat::DialogRecord& r : plat::RecordedDialogs()) {
    out.push_back(cp932::ToUtf8(r.caption) + "|" + cp932::ToUtf8(r.text));
  }
  plat::ClearRecordedDialogs();
  return out;
}

}  // namespace stg_test

namespace stg_test {

// Calls a built-in of a kind's table directly, on a machine of its own.
class Caller {
 public:
  Caller() : engine_(&Host::Types(), "", 0, nullptr), machine_(&engine_) {}
  kw::value Call(STGScriptKind kind, const std::string& name, std::vector<kw::value> args) {
    for (const kw::builtin_entry& e : GetBuiltinTable(kind).entries) {
      if (name != e.name) continue;
      kw::value result;
      e.function(&result, &machine_, static_cast<int>(args.size()), args.data());
      return result;
    }
    ADD_FAILURE() << name << " is not in the table";
    return kw::value();
  }
  kw::value Real(double d) const { return kw::value(Host::Types().get_real_type(), d); }
  kw::value Text(const std::string& utf8) const {
    return kw::value(Host::Types().get_string_type(), kw::to_wide(cp932::FromUtf8(utf8)));
  }
  kw::script_machine& Machine() { return machine_; }

 private:
  kw::script_engine engine_;
  kw::script_machine machine_;
};

}  // namespace stg_test
