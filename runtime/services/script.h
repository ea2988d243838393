#pragma once
// Scripted play: a text file of timed lines that drive the game as a player would and
// print what a player would see, one JSON line per probe. See README for the grammar.
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/core/engine.h"

namespace rb {

struct ScriptLine {
    int lineNo = 0;
    double at = 0;
    std::string atText;               // T as written, echoed in probe output
    std::vector<std::string> words;   // verb and arguments
};

struct ScriptContext {
    const ScriptLine& line;
    std::ostream& out;
    // Writes one probe line: {"t":T,"probe":name,<fieldsJson>}.
    void probe(const std::string& name, const std::string& fieldsJson) const;
    void fail(const std::string& message) const;
};

// Handler of one verb; words[0] is the verb. Returns false on a malformed line.
using ScriptVerb = std::function<bool(const ScriptContext&)>;
// Handler of one probe after "print"; words[1] is the probe name.
using ScriptProbe = std::function<bool(const ScriptContext&)>;

void registerScriptVerb(const std::string& verb, ScriptVerb v);
void registerScriptProbe(const std::string& name, ScriptProbe p);

std::string jsonQuote(std::string_view s);
// The same, appended to out (no allocation once out has the room).
void appendJsonQuoted(std::string& out, std::string_view s);

// A script number: the whole word, finite ("nan", "inf" and overflows are refused).
bool scriptNumber(const std::string& word, double& out);

// A verb whose action spans frames hands the rest to this: step runs at the start of
// every later frame until it returns false.
void continueScript(std::function<bool()> step);

class ScriptRunner : public EngineSystem {
public:
    explicit ScriptRunner(std::ostream& out) : out_(out) {}
    // Parses the whole file first so a typo is reported before anything runs.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, std::string& error);
    void readInput() override;
    bool finished() const;
    int failures() const { return failures_; }
    // Runs every line due at the given unscaled time.
    void runDue(double now);

private:
    // A `wait` line holds the lines after it until its condition holds; they then run
    // late by the time waited, so their spacing is kept.
    bool waitDone(const ScriptLine& l) const;
    std::ostream& out_;
    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
    int failures_ = 0;
    const ScriptLine* waiting_ = nullptr;
    double waitFrom_ = 0;
    double delay_ = 0;
};

// The verbs and probes of the core: press, key, axis, focus, quit, print scene/active/text/store.
void registerCoreScriptVerbs();
// at T drag PATH DX DY SECONDS: one finger from the control's centre (services/drag_verb.cpp).
void registerDragScriptVerb();

}  // namespace rb
