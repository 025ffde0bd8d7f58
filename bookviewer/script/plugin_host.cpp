/*
 * Loads shared objects with the plug-in suffix from a folder and routes script commands and
 * variable references to them through the C entry points of plugin_api.h. LoadPlugins opens each
 * file, checks the required entry points, initialises it and records its name in lower and upper
 * case. BeginRun, EndRun, TryCommand and ExpandVariables then walk records_ in load order.
 * UnloadPlugins releases every library, deletes the plug-in files and sets shutDown_, after which
 * LoadPlugins does nothing and the destructor no longer unloads.
 */
#include "bookviewer/script/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "bookviewer/script/language.h"
#include "bookviewer/script/plugin_api.h"

namespace bv::script {

namespace {

int HostCallback() {
    return 0;
}

// ASCII only and independent of the locale.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Replaces non-overlapping hits left to right without rescanning the inserted text: in aaa, aa
// becomes b, giving ba. When nothing matches, the text is left untouched.
void ReplaceAllIn(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    std::string out;
    std::size_t pos = 0, hit;
    bool any = false;
    while ((hit = text.find(from, pos)) != std::string::npos) {
        if (!any) out.reserve(text.size());
        any = true;
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    if (!any) return;
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

// A library lacking any of these is refused. The optional entry points may be absent, and their
// pointers then stay null.
constexpr const char* kRequired[] = {"bvp_query",     "bvp_initialise", "bvp_unload",
                                     "bvp_reserved1", "bvp_reserved2",  "bvp_reserved3"};

// Most variable names one plug-in may list, so a faulty plug-in cannot hang the viewer.
constexpr int kMaxPluginVariables = 100000;
// Largest value length accepted from a plug-in; a longer value stays empty.
constexpr std::int32_t kMaxValueLength = 16 * 1024 * 1024;

}  // namespace

// One loaded library: its handle, its name in both cases and its entry points. The cache maps each
// variable name the plug-in listed to its value from the last expansion.
struct PluginHost::Record {
    void* handle = nullptr;
    std::string path;
    std::string lower;
    std::string upper;
    bvp_query_fn query = nullptr;
    bvp_plain_fn initialise = nullptr;
    bvp_plain_fn unload = nullptr;
    bvp_plain_fn begin = nullptr;
    bvp_plain_fn end = nullptr;
    bvp_name_fn name = nullptr;
    bvp_command_fn command = nullptr;
    bvp_variable_name_fn variableName = nullptr;
    bvp_value_length_fn valueLength = nullptr;
    bvp_value_fn value = nullptr;
    std::map<std::string, std::string> cache;
};

PluginHost::PluginHost(ScriptHost& host) : host_(host) {}

PluginHost::~PluginHost() {
    if (!shutDown_) UnloadPlugins();
}

void PluginHost::LoadPlugins(const std::string& folder) {
    if (shutDown_) return;
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    // An error opening or advancing the directory ends the scan without a message.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The name must be longer than the suffix, so a file named only .bvplugin is skipped.
        if (name.size() <= lang::kPluginSuffix.size() ||
            name.compare(name.size() - lang::kPluginSuffix.size(), std::string::npos,
                         lang::kPluginSuffix) != 0)
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        found.push_back(it->path().string());
    }
    // Sorted paths give a fixed load order, which is also the order in which plug-ins are offered
    // commands and references.
    std::sort(found.begin(), found.end());

    auto message = [&](const std::string& text) {
        vm::platform::Message m;
        m.text = text;
        m.icon = vm::platform::Icon::Exclamation;
        host_.ShowMessage(m);
    };

    std::vector<Record*> fresh;
    for (const std::string& path : found) {
        // Each file found is remembered for deletion at unload, even one that fails to load or was
        // loaded by an earlier call.
        files_.push_back(path);
        if (loaded_.count(path)) continue;
        // RTLD_NOW resolves all symbols here, so unresolved dependencies make the load fail now
        // rather than during a later call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            message(path + "\ncannot be loaded as a plug-in." +
                    (why ? std::string("\n") + why : std::string()));
            continue;
        }
        std::string missing;
        for (const char* entry : kRequired)
            if (!dlsym(handle, entry)) {
                missing = entry;
                break;
            }
        if (!missing.empty()) {
            message(path + "\nis not a plug-in of this viewer (the entry point " + missing +
                    " is missing).");
            dlclose(handle);
            continue;
        }
        auto* r = new Record;
        r->handle = handle;
        r->path = path;
        r->query = reinterpret_cast<bvp_query_fn>(dlsym(handle, "bvp_query"));
        r->initialise = reinterpret_cast<bvp_plain_fn>(dlsym(handle, "bvp_initialise"));
        r->unload = reinterpret_cast<bvp_plain_fn>(dlsym(handle, "bvp_unload"));
        r->begin = reinterpret_cast<bvp_plain_fn>(dlsym(handle, "bvp_begin"));
        r->end = reinterpret_cast<bvp_plain_fn>(dlsym(handle, "bvp_end"));
        r->name = reinterpret_cast<bvp_name_fn>(dlsym(handle, "bvp_name"));
        r->command = reinterpret_cast<bvp_command_fn>(dlsym(handle, "bvp_command"));
        r->variableName =
            reinterpret_cast<bvp_variable_name_fn>(dlsym(handle, "bvp_variable_name"));
        r->valueLength = reinterpret_cast<bvp_value_length_fn>(dlsym(handle, "bvp_value_length"));
        r->value = reinterpret_cast<bvp_value_fn>(dlsym(handle, "bvp_value"));
        loaded_[path] = handle;
        // Each plug-in is initialised as soon as it loads. Names are asked for only after all new
        // plug-ins are initialised.
        r->initialise(0, HostCallback, host_.WindowHandle());
        fresh.push_back(r);
    }

    for (Record* r : fresh) {
        // The buffer starts zeroed, so a plug-in without bvp_name gets an empty name. The last
        // byte is forced to zero, so an unterminated name is cut at 255 bytes.
        char buffer[BVP_NAME_BUFFER] = {};
        if (r->name) r->name(0, HostCallback, host_.WindowHandle(), buffer);
        buffer[BVP_NAME_BUFFER - 1] = '\0';
        r->lower = Lower(buffer);
        r->upper = Upper(buffer);
        lowerNames_.push_back(r->lower);
        upperNames_.push_back(r->upper);
        records_.push_back(r);
    }
}

void PluginHost::BeginRun() {
    // The query is repeated on every run. bvp_begin is called only when the answer is non-zero and
    // the entry point exists.
    for (Record* r : records_)
        if (r->query(0, HostCallback, host_.WindowHandle(), 4, 1, 1) != 0 && r->begin)
            r->begin(0, HostCallback, host_.WindowHandle());
}

void PluginHost::EndRun() {
    for (Record* r : records_)
        if (r->query(0, HostCallback, host_.WindowHandle(), 4, 1, 1) != 0 && r->end)
            r->end(0, HostCallback, host_.WindowHandle());
}

PluginCommandResult PluginHost::TryCommand(const CommandCall& call) {
    PluginCommandResult out;
    const std::string sep(lang::kPluginSeparator);
    for (Record* r : records_) {
        const std::string prefix = r->upper + sep;
        // The command must start with the upper-case name and the separator and have more after
        // it: with the name DEMO, DEMO.Add matches, but DEMO. and demo.Add do not. The first
        // matching plug-in takes the command.
        if (call.name.size() <= prefix.size() || call.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string function = call.name.substr(prefix.size());
        out.handled = true;

        // texts owns copies of the argument texts so the pointers stay valid during the call.
        // Records past argc, and values that are neither numbers nor texts, stay zero, which is
        // BVP_ARG_NONE.
        std::vector<std::string> texts(call.values.size());
        bvp_arg args[10] = {};
        const std::size_t argc = std::min<std::size_t>(call.values.size(), 10);
        for (std::size_t i = 0; i < argc; ++i) {
            const ScriptValue& v = call.values[i];
            if (v.kind == ScriptValue::kNumber) {
                args[i].kind = BVP_ARG_NUMBER;
                args[i].number = v.number;
            } else if (v.kind == ScriptValue::kText) {
                texts[i] = v.text;
                args[i].kind = BVP_ARG_TEXT;
                args[i].text = texts[i].c_str();
            }
        }
        std::vector<char> result(BVP_RESULT_BUFFER, 0);
        // Starting at BVP_OWN_MESSAGE makes a plug-in without bvp_command fail with the message
        // set below.
        std::int32_t code = BVP_OWN_MESSAGE;
        std::string text;
        if (r->command) {
            std::int32_t flag = 0;
            r->command(0, HostCallback, host_.WindowHandle(), function.c_str(),
                       static_cast<std::int32_t>(argc), &args[0], &args[1], &args[2], &args[3],
                       &args[4], &args[5], &args[6], &args[7], &args[8], &args[9], &flag,
                       result.data());
            // Zeroing the last byte keeps the message read below inside the buffer. memcpy reads
            // the leading code whatever the buffer's alignment.
            result.back() = '\0';
            std::memcpy(&code, result.data(), sizeof code);
            text = result.data() + sizeof code;
        } else {
            text = "The plug-in offers no commands.";
        }
        switch (code) {
            case BVP_OK:
                out.code = 0;
                break;
            case BVP_UNKNOWN_FUNCTION:
                out.code = 1;
                out.error = "The plug-in does not know this command: " + call.text;
                break;
            case BVP_WRONG_COUNT:
                out.code = 1;
                out.error = "Wrong number of arguments for the plug-in command: " + call.text;
                break;
            case BVP_FAILED:
                out.code = 1;
                out.error = "The plug-in command failed: " + call.text;
                break;
            case BVP_OWN_MESSAGE:
                out.code = 1;
                out.error = text;
                break;
            // Any other code is taken as the 1-based number of the invalid argument.
            default:
                out.code = 1;
                out.error = "Argument " + std::to_string(code) +
                            " is not valid for the plug-in command: " + call.text;
                break;
        }
        return out;
    }
    return out;
}

void PluginHost::ExpandVariables(std::string& text, std::string_view open, std::string_view close) {
    const std::string sep(lang::kPluginSeparator);
    for (Record* r : records_) {
        const std::string head = std::string(open) + r->lower + sep;
        // A plug-in is asked for its variables only when the text holds a reference to it, such as
        // [demo. with normal delimiters. The cache is then rebuilt from scratch, so each expansion
        // sees current values.
        if (text.find(head) == std::string::npos) continue;
        r->cache.clear();
        if (r->variableName) {
            for (int i = 0; i < kMaxPluginVariables; ++i) {
                char name[BVP_NAME_BUFFER] = {};
                // The first call passes 1 and later calls pass 0. A zero answer ends the listing;
                // otherwise kMaxPluginVariables bounds it.
                if (r->variableName(0, HostCallback, host_.WindowHandle(), i == 0 ? 1 : 0, name) ==
                    0)
                    break;
                name[BVP_NAME_BUFFER - 1] = '\0';
                std::string value;
                std::int32_t length = 0;
                // Only the stored length counts; the return value of bvp_value_length is ignored.
                // A length of zero or less, or above 16 MiB, leaves the value empty without
                // calling bvp_value.
                if (r->valueLength &&
                    (r->valueLength(0, HostCallback, host_.WindowHandle(), name, &length), true) &&
                    length > 0 && length <= kMaxValueLength && r->value) {
                    // The plug-in writes length + 1 bytes: a longer value is
                    // never asked for, as no smaller buffer would hold it.
                    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, 0);
                    r->value(0, HostCallback, host_.WindowHandle(), name, buffer.data());
                    buffer.back() = '\0';
                    value = buffer.data();
                }
                r->cache[name] = std::move(value);
            }
        }
        // Each reference is rebuilt as head, name and close, as in [demo.Counter]. The map yields
        // names in sorted order, and each replacement works on the text left by the earlier ones.
        for (const auto& [name, value] : r->cache)
            ReplaceAllIn(text, head + name + std::string(close), value);
    }
}

void PluginHost::UnloadPlugins() {
    for (Record* r : records_) {
        // Each library gets bvp_unload before dlclose, and its record is freed afterwards.
        r->unload(0, HostCallback, host_.WindowHandle());
        dlclose(r->handle);
        delete r;
    }
    records_.clear();
    loaded_.clear();
    lowerNames_.clear();
    upperNames_.clear();
    // Stops later LoadPlugins calls and the destructor from acting again.
    shutDown_ = true;
    // Deletes from disk every plug-in file LoadPlugins found; a failing remove is ignored.
    for (const std::string& f : files_)
        std::remove(f.c_str());
    files_.clear();
}

}  // namespace bv::script
