/*
 * Runs timed scripts against the engine: parse turns text into lines sorted by time, and readInput
 * runs those that have come due. Verbs and probes live in registries shared by the whole process
 * and are looked up by name, so they must be registered before a script that uses them is loaded.
 * An action that lasts several frames leaves a step in the continuation list, which readInput
 * calls before any new line. A wait holds back the lines after it and shifts them by the time it
 * took.
 */
#include "runtime/services/script.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/ui.h"
#include "runtime/input/input_state.h"

namespace rb {

namespace {
// A static inside a function is built on first use, so registration does not depend on the order
// in which other globals are set up.
std::map<std::string, ScriptVerb>& verbs() {
    static std::map<std::string, ScriptVerb> v;
    return v;
}
std::map<std::string, ScriptProbe>& probes() {
    static std::map<std::string, ScriptProbe> p;
    return p;
}
// Steps still in progress, oldest first. A step returns true to be called again next frame and
// false when it is done.
std::vector<std::function<bool()>>& continuations() {
    static std::vector<std::function<bool()>> c;
    return c;
}
}  // namespace

// A step added by a verb first runs on the next readInput, since this frame's steps have already
// been called.
void continueScript(std::function<bool()> step) { continuations().push_back(std::move(step)); }

// The fields function runs at each print, so it reports the state of that moment. It returns the
// inner fields without braces.
void registerGameProbe(const std::string& name, std::function<std::string()> fields) {
    registerScriptProbe(name, [name, fields = std::move(fields)](const ScriptContext& c) {
        c.probe(name, fields());
        return true;
    });
}

// Registering a name again replaces the earlier handler.
void registerScriptVerb(const std::string& verb, ScriptVerb v) { verbs()[verb] = std::move(v); }
void registerScriptProbe(const std::string& name, ScriptProbe p) { probes()[name] = std::move(p); }

void appendJsonQuoted(std::string& o, std::string_view s) {
    o += '"';
    // Unsigned, so the bytes of a UTF-8 character count as 0x80 and up and pass through unchanged;
    // as negative values they would fall under the control character test.
    for (unsigned char c : s) {
        switch (c) {
            case '"': o += "\\\""; break;
            case '\\': o += "\\\\"; break;
            case '\n': o += "\\n"; break;
            case '\t': o += "\\t"; break;
            case '\r': o += "\\r"; break;
            default:
                if (c < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    o += b;
                } else {
                    o += static_cast<char>(c);
                }
        }
    }
    o += '"';
}

std::string jsonQuote(std::string_view s) {
    std::string o;
    appendJsonQuoted(o, s);
    return o;
}

// Writes one JSON object per line, such as {"t":1.500,"probe":"share",...}. The fields go in as
// given, so the caller must have quoted them. The flush lets a reader see the line while the run
// goes on.
void ScriptContext::probe(const std::string& name, const std::string& fieldsJson) const {
    out << "{\"t\":" << line.atText << ",\"probe\":" << jsonQuote(name);
    if (!fieldsJson.empty()) out << "," << fieldsJson;
    out << "}\n";
    out.flush();
}

// Only prints the message. The failure is counted by runDue when the handler returns false.
void ScriptContext::fail(const std::string& message) const {
    std::fprintf(stderr, "script line %d: %s\n", line.lineNo, message.c_str());
}

bool scriptNumber(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(word.c_str(), &end);
    // The whole word must be used up, so "12x" fails. strtod accepts "nan" and "inf", which
    // isfinite turns away, and errno catches values out of range such as 1e999. On failure out may
    // still have been written.
    return *end == '\0' && errno == 0 && std::isfinite(out);
}

namespace {
// A word that reads as a number but is not a finite one ("nan", "-inf", "1e999").
bool nonFiniteNumber(const std::string& word) {
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // A word that strtod cannot start on, such as a path, is let through. One spelled just like
    // "inf" or "nan" counts as a number here, even where a name was meant.
    return end != word.c_str() && *end == '\0' && (!std::isfinite(v) || std::fabs(v) == HUGE_VAL);
}
}  // namespace

bool ScriptRunner::load(const std::string& path, std::string& error) {
    std::error_code ec;
    // Tested first because on some systems a folder opens as a stream without an error.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": a folder, not a script file";
        return false;
    }
    std::ifstream f(path);
    if (!f) {
        error = path + ": cannot open script";
        return false;
    }
    std::stringstream ss;
    // An empty file makes this insertion fail, but ss.str() is still empty and parses as a script
    // with no lines.
    ss << f.rdbuf();
    if (!parse(ss.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Stops at the first fault and names its line. Verb and probe names, wait forms and number words
// are checked here; other arguments are left to the verb when it runs.
bool ScriptRunner::parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int no = 0;
    while (std::getline(in, raw)) {
        ++no;
        // A # starts a comment even inside a word, so no argument can contain one.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream ls(raw);
        std::vector<std::string> w;
        for (std::string x; ls >> x;) w.push_back(x);
        if (w.empty()) continue;
        auto bad = [&](const std::string& m) {
            error = "line " + std::to_string(no) + ": " + m;
            return false;
        };
        if (w[0] != "at" || w.size() < 3) return bad("expected 'at T verb ...'");
        double t = 0;
        if (!scriptNumber(w[1], t) || t < 0) return bad("bad time '" + w[1] + "' (expected seconds from 0)");
        ScriptLine line;
        line.lineNo = no;
        line.at = t;
        char buf[32];
        // For output only; the schedule uses the exact time. A line at 0.0004 prints as 0.000 but
        // is still ordered by 0.0004.
        std::snprintf(buf, sizeof buf, "%.3f", t);
        line.atText = buf;
        // Drops "at T", so words[0] is the verb and its arguments start at 1. The size check above
        // makes sure there is a verb.
        line.words.assign(w.begin() + 2, w.end());
        const std::string& verb = line.words[0];
        // No verb takes a non-finite number; a wait's compared text is the one free word.
        for (std::size_t i = 1; i < line.words.size(); ++i) {
            if (verb == "wait" && line.words[1] == "text" && i == 4) continue;
            if (nonFiniteNumber(line.words[i])) return bad("not a finite number: '" + line.words[i] + "'");
        }
        if (verb == "wait") {
            // wait active PATH [MAX] | wait text PATH ==|!= VALUE [MAX]
            const auto& a = line.words;
            bool ok = (a.size() == 3 || a.size() == 4) && a[1] == "active";
            ok = ok || ((a.size() == 5 || a.size() == 6) && a[1] == "text" && (a[3] == "==" || a[3] == "!="));
            if (!ok) return bad("expected 'wait active PATH [MAX]' or 'wait text PATH ==|!= VALUE [MAX]'");
            // The optional limit follows the fixed words: index 3 after "wait active PATH", index
            // 5 after "wait text PATH == VALUE".
            std::size_t maxAt = a[1] == "active" ? 3 : 5;
            if (a.size() > maxAt) {
                double m = 0;
                if (!scriptNumber(a[maxAt], m) || !(m > 0)) return bad("bad wait limit '" + a[maxAt] + "'");
            }
        } else if (verb == "print") {
            if (line.words.size() < 2 || !probes().count(line.words[1]))
                return bad("unknown probe '" + (line.words.size() > 1 ? line.words[1] : std::string()) + "'");
        } else if (!verbs().count(verb)) {
            return bad("unknown verb '" + verb + "'");
        }
        lines_.push_back(std::move(line));
    }
    // Lines run in time order; equal times keep file order.
    std::stable_sort(lines_.begin(), lines_.end(), [](const ScriptLine& a, const ScriptLine& b) { return a.at < b.at; });
    return true;
}

// A missing node, or one without a Text, is not done, even for !=. Otherwise the comparison must
// match the operator: text "3" against != 5 gives false == false, so the wait is over.
bool ScriptRunner::waitDone(const ScriptLine& l) const {
    const auto& a = l.words;
    Node* n = findNode(a[2]);
    if (a[1] == "active") return n && n->activeInHierarchy();
    Text* t = n ? n->get<Text>() : nullptr;
    if (!t) return false;
    return (t->text == a[4]) == (a[3] == "==");
}

// Runs each line that is due and returns at the first that is not, or at an unfinished wait.
void ScriptRunner::runDue(double now) {
    while (true) {
        if (waiting_) {
            const ScriptLine& w = *waiting_;
            std::size_t maxAt = w.words[1] == "active" ? 3 : 5;
            // The parser has already checked a given limit; without one a wait gives up after 60
            // seconds.
            double limit = w.words.size() > maxAt ? std::strtod(w.words[maxAt].c_str(), nullptr) : 60.0;
            if (!waitDone(w)) {
                // Nothing after the wait runs until it ends, though steps already begun go on.
                if (now - waitFrom_ < limit) return;
                char b[64];
                std::snprintf(b, sizeof b, "wait: not so after %g s; going on", limit);
                ScriptContext{w, out_}.fail(b);
                ++failures_;
            }
            // Later lines keep their distance from the wait. If a wait at 2 ends at 5, delay_
            // grows by 3 and a line written for 4 runs at 7. A wait that timed out counts as a
            // failure and shifts them in the same way.
            delay_ += now - waitFrom_;
            waiting_ = nullptr;
        }
        // The small tolerance keeps rounding in the sum from pushing a line to the next frame.
        if (next_ >= lines_.size() || lines_[next_].at + delay_ > now + 1e-9) return;
        const ScriptLine& l = lines_[next_++];
        if (l.words[0] == "wait") {
            // Points into lines_, so no lines may be added while a script is running.
            waiting_ = &l;
            waitFrom_ = now;
            // Goes round again to test the condition at once; if it already holds, the wait adds
            // no delay.
            continue;
        }
        ScriptContext ctx{l, out_};
        bool ok;
        // The parser has made sure that both names exist, so these lookups find a handler and do
        // not insert an empty one.
        if (l.words[0] == "print") ok = probes()[l.words[1]](ctx);
        else ok = verbs()[l.words[0]](ctx);
        if (!ok) ++failures_;
    }
}

void ScriptRunner::readInput() {
    // Actions begun earlier first, so a verb due this frame sees their latest state.
    auto& c = continuations();
    // Counts the steps present at the start. Erasing a finished one moves the next into slot i, so
    // i stays and n shrinks, and the rest keep their order.
    std::size_t n = c.size();
    for (std::size_t i = 0; i < n;) {
        if (c[i]()) { ++i; continue; }
        c.erase(c.begin() + static_cast<std::ptrdiff_t>(i));
        --n;
    }
    // Uses unscaled time, so the script keeps its schedule when the game slows or pauses its own
    // clock.
    runDue(time().unscaledTime());
}

// Waits for running steps too, so a drag started by the last line still gets to lift its finger.
bool ScriptRunner::finished() const {
    return next_ >= lines_.size() && !waiting_ && continuations().empty();
}

namespace {

// Joins the words from one index on, so a node path may contain spaces. The parser split on
// whitespace, so a run of several spaces comes back as one.
std::string restOf(const ScriptLine& l, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < l.words.size(); ++i) {
        if (i > from) s += ' ';
        s += l.words[i];
    }
    return s;
}

InputState* inputState() { return Engine::current()->system<InputState>(); }

}  // namespace

// Call before loading a script, because the parser refuses names that are not registered.
void registerCoreScriptVerbs() {
    registerDragScriptVerb();
    registerScriptVerb("press", [](const ScriptContext& c) {
        std::string path = restOf(c.line, 1);
        Node* n = findNode(path);
        if (!n) { c.fail("no node at " + path); return false; }
        if (!ui().click(*n)) { c.fail("no active, interactable control at " + path); return false; }
        return true;
    });
    registerScriptVerb("key", [](const ScriptContext& c) {
        if (c.line.words.size() != 3 || (c.line.words[2] != "down" && c.line.words[2] != "up")) {
            c.fail("expected 'key NAME down|up'");
            return false;
        }
        Key k = keyFromName(c.line.words[1]);
        if (k == Key::Unknown) { c.fail("unknown key " + c.line.words[1]); return false; }
        // With no input system the line is accepted and does nothing; axis behaves the same way.
        if (auto* in = inputState()) in->setKey(k, c.line.words[2] == "down");
        return true;
    });
    registerScriptVerb("axis", [](const ScriptContext& c) {
        if (c.line.words.size() != 3) { c.fail("expected 'axis NAME VALUE'"); return false; }
        double v = 0;
        if (!scriptNumber(c.line.words[2], v) || v < -1 || v > 1) { c.fail("bad axis value '" + c.line.words[2] + "' (expected -1..1)"); return false; }
        if (auto* in = inputState()) in->setAxisOverride(c.line.words[1], static_cast<float>(v));
        return true;
    });
    registerScriptVerb("focus", [](const ScriptContext& c) {
        if (c.line.words.size() != 2 || (c.line.words[1] != "lost" && c.line.words[1] != "gained")) {
            c.fail("expected 'focus lost|gained'");
            return false;
        }
        Engine::current()->setFocus(c.line.words[1] == "gained");
        return true;
    });
    registerScriptVerb("quit", [](const ScriptContext&) {
        Engine::current()->quit();
        return true;
    });
    registerScriptProbe("scene", [](const ScriptContext& c) {
        Engine* e = Engine::current();
        c.probe("scene", "\"position\":" + std::to_string(e->activePosition()) + ",\"name\":" + jsonQuote(e->activeName()));
        return true;
    });
    registerScriptProbe("active", [](const ScriptContext& c) {
        // Word 0 is "print" and word 1 the probe's name, so the path starts at 2.
        std::string path = restOf(c.line, 2);
        Node* n = findNode(path);
        // Prints null for a missing node, which keeps it apart from an inactive one, printed as
        // false.
        c.probe("active", "\"path\":" + jsonQuote(path) + ",\"value\":" +
                              (n ? (n->activeInHierarchy() ? "true" : "false") : "null"));
        return true;
    });
    registerScriptProbe("text", [](const ScriptContext& c) {
        std::string path = restOf(c.line, 2);
        Node* n = findNode(path);
        Text* t = n ? n->get<Text>() : nullptr;
        // Null means there is no such node or it has no Text; an empty text prints as "".
        c.probe("text", "\"path\":" + jsonQuote(path) + ",\"value\":" + (t ? jsonQuote(t->text) : "null"));
        return true;
    });
    registerScriptProbe("store", [](const ScriptContext& c) {
        if (c.line.words.size() != 3) { c.fail("expected 'print store KEY'"); return false; }
        const std::string& key = c.line.words[2];
        Store& s = store();
        std::string v = "null";
        // A missing key prints null and is not a failure. For a present one, a read of the wrong
        // type is expected to hand back its default, while a real value can equal at most one of
        // two different defaults. A stored INT_MIN matches the first default but not INT_MAX, so
        // it is still found to be an int.
        if (s.hasKey(key)) {
            // The store is typed; find the type by reading with two different defaults.
            if (s.getInt(key, INT_MIN) != INT_MIN || s.getInt(key, INT_MAX) != INT_MAX) {
                v = std::to_string(s.getInt(key, 0));
            } else if (float f = s.getFloat(key, -1e30f); f != -1e30f || s.getFloat(key, 1e30f) != 1e30f) {
                char b[64];
                // Nine significant digits are enough to read the same float back.
                std::snprintf(b, sizeof b, "%.9g", static_cast<double>(s.getFloat(key, 0)));
                v = b;
            } else {
                v = jsonQuote(s.getString(key, ""));
            }
        }
        c.probe("store", "\"key\":" + jsonQuote(key) + ",\"value\":" + v);
        return true;
    });
}

}  // namespace rb
