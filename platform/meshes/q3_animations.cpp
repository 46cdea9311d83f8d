/*
 * Turns the text of an animation configuration into morph frame ranges on an actor, and blends a
 * tag's matrix between two of the actor's frames. The text is cut into lines and each line into
 * items; four leading numbers give the range, and the first later item holding the body part's
 * prefix gives the name. Lines must be taken in file order, because the first TORSO_ and LEGS_
 * lines met set the shift for leg ranges. The tag blend stands apart and only reads the actor.
 */
#include "platform/meshes/q3_animations.h"

#include <string_view>

#include "platform/os/file.h"

namespace tv {

namespace {

// Only `hay` is folded, so `needle` must already be in upper case.
bool containsNoCase(const std::string& hay, const char* needle) {
    const size_t n = std::char_traits<char>::length(needle);
    if (hay.size() < n) return false;
    for (size_t i = 0; i + n <= hay.size(); ++i) {
        size_t k = 0;
        for (; k < n; ++k) {
            char c = hay[i + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            if (c != needle[k]) break;
        }
        if (k == n) return true;
    }
    return false;
}

bool allDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Drops slashes in pairs and keeps a single one: "//LEGS_RUN" gives "LEGS_RUN", "///A" gives "/A".
std::string withoutSlashes(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            ++i;
            continue;
        }
        r += s[i];
    }
    return r;
}

// Zero is not a blank. The splitting loop could not step past a zero byte, which is why the line
// is cut at the first one beforehand.
bool isBlank(unsigned char c) { return c >= 1 && c <= ' '; }

}  // namespace

std::vector<std::string> splitQ3ConfigLine(const std::string& raw) {
    // Text ends at a zero byte, as the line would for the string routines
    // that split it.
    std::string line = raw.substr(0, raw.find('\0'));
    // Runs of blanks shrink to one before blanks become commas; otherwise each extra blank would
    // yield an empty item. This applies inside quotes too, so "a b" in quotes comes out as a,b.
    for (size_t p; (p = line.find("  ")) != std::string::npos;) line.erase(p, 1);
    for (char& c : line)
        if (c == ' ') c = ',';
    std::vector<std::string> items;
    size_t p = 0;
    const size_t n = line.size();
    auto at = [&](size_t i) { return static_cast<unsigned char>(line[i]); };
    while (p < n && isBlank(at(p))) ++p;
    while (p < n) {
        std::string item;
        if (line[p] == '"') {
            ++p;
            while (p < n) {
                if (line[p] == '"') {
                    // A doubled quote inside quotes stands for one quote character; a quote left
                    // open runs to the end of the line.
                    if (p + 1 < n && line[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += line[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && at(p) > ' ' && line[p] != ',') ++p;
            item = line.substr(start, p - start);
        }
        items.push_back(std::move(item));
        while (p < n && isBlank(at(p))) ++p;
        if (p < n && line[p] == ',') {
            // A separator at the very end still opens a last, empty item: "1,2," gives three
            // items.
            if (p + 1 >= n) items.emplace_back();
            do ++p;
            while (p < n && isBlank(at(p)));
        }
    }
    return items;
}

void addQ3Animations(TGLActor& actor, const std::vector<uint8_t>& text, const std::string& bodyPart) {
    // Zero means that no start has been noted yet.
    int torsoStart = 0, legsStart = 0;
    const bool legs = upper(bodyPart) == "LEGS";
    const std::string marker = bodyPart + "_";
    size_t p = 0;
    const size_t n = text.size();
    while (p < n) {
        size_t e = p;
        while (e < n && text[e] != '\r' && text[e] != '\n') ++e;
        const std::string line(reinterpret_cast<const char*>(text.data()) + p, e - p);
        p = e;
        if (p < n && text[p] == '\r') ++p;
        if (p < n && text[p] == '\n') ++p;

        const std::vector<std::string> items = splitQ3ConfigLine(line);
        // Four numbers and a name are the least a usable line can have.
        if (items.size() < 5) continue;
        int64_t numbers[4] = {0, 0, 0, 0};
        int count = 0;
        size_t i = 0;
        bool ok = true;
        for (; i < items.size() && count < 4; ++i) {
            if (!allDigits(items[i]) || items[i].size() > 9) {
                // Past nine digits a frame number no longer fits: the line
                // is skipped like any other that does not fit.
                ok = false;
                break;
            }
            numbers[count++] = std::stoll(items[i]);
        }
        if (!ok || count < 4) continue;
        const int first = static_cast<int>(numbers[0]), frames = static_cast<int>(numbers[1]);
        std::string name;
        bool found = false;
        // Goes on from the item after the fourth number. The starts are noted before the name
        // test, so the first LEGS_ line already counts for its own shift.
        for (; i < items.size(); ++i) {
            const std::string& item = items[i];
            if (torsoStart == 0 && containsNoCase(item, "TORSO_")) torsoStart = first;
            if (legsStart == 0 && containsNoCase(item, "LEGS_")) legsStart = first;
            if (item != "//" && item.find(marker) != std::string::npos) {
                name = withoutSlashes(item);
                found = true;
                break;
            }
        }
        if (!found) continue;
        // Moves leg ranges so that the first one begins where the torso's did: with torso start 90
        // and legs start 153, a first frame of 160 becomes 160 - 153 + 90 = 97.
        const int64_t start = legs ? int64_t(first) - legsStart + torsoStart : first;
        TActorAnimation a;
        a.Name = name;
        a.Reference = TActorAnimationReference::aarMorph;
        // Each number stays below a billion, but a shifted start plus a frame count can near three
        // billion, so the sums are made in 64 bits and held to int range here.
        const auto clampInt = [](int64_t v) {
            return static_cast<int>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
        };
        a.SetStartFrame(actor, clampInt(start));
        // The end frame is inclusive: start 0 with 30 frames ends at 29.
        a.SetEndFrame(actor, clampInt(start + frames - 1));
        actor.Animations.push_back(std::move(a));
    }
}

void loadQ3Animations(TGLActor& actor, const std::string& fileName, const std::string& bodyPart) {
    addQ3Animations(actor, os::readDiskFile(fileName), bodyPart);
}

TMatrix interpolatedTagMatrix(const TGLActor& actor, const TMD3TagList& tags, const std::string& name) {
    const TMatrix m1 = tags.GetTagMatrix(name, actor.CurrentFrame());
    const TMatrix m2 = tags.GetTagMatrix(name, actor.NextFrameIndex());
    // A fraction of 0 gives the current frame's matrix; at 0.25, elements 2 and 6 blend to 3.
    const double t = actor.CurrentFrameDelta();
    TMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = static_cast<float>(m1[i][j] + (double(m2[i][j]) - m1[i][j]) * t);
    return r;
}

}  // namespace tv
