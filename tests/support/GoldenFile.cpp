/*
 * Writes a golden run as lines of text and reads it back strictly. Reading checks the version
 * first, then the rest of the header, then takes one record per line until an end line whose count
 * must match. Each failure returns nothing and puts one line in reason, which the caller must
 * supply. Writer and reader share the magic word, the version and the fields line, so they can't
 * drift apart.
 */
#include "support/GoldenFile.h"

#include <fstream>
#include <sstream>

namespace support {

namespace {

const char* kMagic = "halcyra-golden";

// Holds the digest's current field names, so a file recorded with other fields or another order is
// refused instead of being compared wrongly.
std::string fields_line() { return "fields frame " + WorldDigest::names(); }

// The text after `key` and one space on a line that starts with it, or nothing.
std::optional<std::string> after(const std::string& line, const std::string& key) {
    // Searching backwards from position 0 can match only at the start of the line. With the key
    // "every", the line "every 60" gives "60", while "everything" gives nothing.
    if (line.rfind(key + " ", 0) != 0) return std::nullopt;
    return line.substr(key.size() + 1);
}

bool whole_number(const std::string& text, long long* value) {
    std::istringstream in(text);
    // Needs the number to reach the end of the text: "12" passes, while "12x", "-1" and an empty
    // text fail.
    return in >> *value && in.eof() && *value >= 0;
}

std::optional<GoldenFile> header(std::istream& in, std::string* reason) {
    std::string line;
    long long version = 0;
    std::getline(in, line);
    auto stated = after(line, kMagic);
    if (!stated || !whole_number(*stated, &version)) {
        *reason = "not a golden file (its first line is not '" + std::string(kMagic) + " <version>')";
        return std::nullopt;
    }
    // Checked before the other header lines, so a file of another version gets the advice to
    // record again and isn't called damaged.
    if (version != GoldenFile::kVersion) {
        *reason = "golden file version " + std::to_string(version) + ", this build reads version " +
                  std::to_string(GoldenFile::kVersion) + " (re-record with scripts/record-goldens)";
        return std::nullopt;
    }
    GoldenFile file;
    long long every = 0;
    std::string scenario_line, every_line, fields;
    std::getline(in, scenario_line);
    std::getline(in, every_line);
    std::getline(in, fields);
    auto scenario = after(scenario_line, "scenario");
    auto every_text = after(every_line, "every");
    // An interval of 0 is refused, since records have to lie at least one frame apart.
    if (!scenario || !every_text || !whole_number(*every_text, &every) || every == 0 || fields != fields_line()) {
        *reason = "truncated or damaged header (scenario, every, fields)";
        return std::nullopt;
    }
    file.scenario = *scenario;
    file.every = static_cast<int>(every);
    return file;
}

}  // namespace

std::string GoldenFile::text() const {
    std::string out = std::string(kMagic) + " " + std::to_string(kVersion) + "\n";
    out += "scenario " + scenario + "\nevery " + std::to_string(every) + "\n" + fields_line() + "\n";
    for (const Record& record : records) out += std::to_string(record.frame) + " " + record.digest.text() + "\n";
    // The count lets the reader notice lost records even when the end line itself survived; two
    // records end in "end 2".
    return out + "end " + std::to_string(records.size()) + "\n";
}

std::optional<GoldenFile> GoldenFile::parse(const std::string& text, std::string* reason) {
    std::istringstream in(text);
    auto file = header(in, reason);
    if (!file) return std::nullopt;
    std::string line;
    while (std::getline(in, line)) {
        std::string where = "record " + std::to_string(file->records.size() + 1) + ": ";
        // Tried before the line is read as a record, because "end" is no frame number. The first
        // valid end line finishes the file, and nothing after it is read.
        if (auto count = after(line, "end")) {
            long long stated = 0;
            if (!whole_number(*count, &stated) || stated != static_cast<long long>(file->records.size())) {
                *reason = "the end line counts " + *count + " records, the file holds " +
                          std::to_string(file->records.size());
                return std::nullopt;
            }
            return file;
        }
        std::istringstream fields(line);
        long long frame = 0;
        std::string rest;
        fields >> frame;
        std::getline(fields, rest);
        std::string error;
        auto digest = fields ? WorldDigest::parse(rest, &error) : std::nullopt;
        if (!digest) {
            *reason = where + (error.empty() ? "no frame number" : error);
            return std::nullopt;
        }
        file->records.push_back({frame, *digest});
    }
    *reason = "truncated after " + std::to_string(file->records.size()) + " records (no end line)";
    return std::nullopt;
}

std::optional<GoldenFile> GoldenFile::read(const std::string& path, std::string* reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *reason = "cannot open " + path + " (record it with scripts/record-goldens)";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto file = parse(text.str(), reason);
    // parse() knows only the text, so the path is put in front of its reason here.
    if (!file) *reason = path + ": " + *reason;
    return file;
}

}  // namespace support
