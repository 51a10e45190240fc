/*
 * Turns a Replay into one byte string and back. encode writes a mark and a version, then three
 * blocks with their lengths (header, deflated events, trailer) and a checksum; decode walks the
 * same layout. The bytes carry no field names, so a block's write and read functions must agree on
 * order and width. Readers check counts, codes and flags as they come and report through
 * ByteReader::fail; decode turns a ReplayFormatError into nullopt and a message. Frames, touch
 * coordinates and digest counters are stored relative to earlier values, so both sides must update
 * those values at the same points.
 */
#include "replay/ReplayCodec.h"

#include <zlib.h>

#include <cstring>

#include "replay/ByteReader.h"
#include "replay/ByteWriter.h"

namespace replay {

namespace {

constexpr char kMagic[8] = {'H', 'A', 'L', 'C', 'Y', 'R', 'A', 'R'};
// Bounds for lengths and counts read from the bytes: a text up to 1 MiB, a list up to 65536
// entries, the unpacked input up to 64 MiB, and frame numbers up to 2^30, which still fit a
// uint32_t.
constexpr size_t kMaxText = 1u << 20;
constexpr size_t kMaxList = 1u << 16;
constexpr size_t kMaxInputBytes = 64u << 20;
constexpr uint64_t kMaxFrames = 1u << 30;
constexpr int kEventKinds = 6;  // the input kinds; the next code is a server reply
constexpr int kReplyCode = 6;
// The desktop's events (a mouse touch, hovering, gamepads) follow this code and a byte of their
// kind, so a run played with fingers and keys alone is written as before.
constexpr int kDesktopCode = 7;
// A rewarded video's outcome: a code of its own above the server reply's.
constexpr int kRewardCode = kReplyCode | 8;
constexpr int kDeviceCount = 4;  // engine::InputDevice
constexpr uint64_t kGamepadButtons = 32;

// Picks the long form for an event the short one has no room for. Of the touch kinds, just
// TouchBegan can need it, to carry its device; the moves that follow from a mouse go out as plain
// touches without one.
bool desktop_event(const engine::InputEvent& input) {
    if (input.kind == engine::InputEvent::Kind::TouchBegan) return input.device != engine::InputDevice::Touch;
    return input.kind > engine::InputEvent::Kind::KeyReleased;
}

void write_desktop_event(ByteWriter& out, const engine::InputEvent& input) {
    out.u8(kDesktopCode);
    out.u8(static_cast<uint8_t>(input.kind));
    switch (input.kind) {
    case engine::InputEvent::Kind::TouchBegan:
        out.u8(static_cast<uint8_t>(input.device));
        out.svarint(input.touch_id);
        out.f32(input.point.x);
        out.f32(input.point.y);
        break;
    case engine::InputEvent::Kind::GamepadPressed:
    case engine::InputEvent::Kind::GamepadReleased:
        out.varint(static_cast<uint64_t>(input.button));
        break;
    // A kind added to the engine would land here and be written as two floats, but
    // read_desktop_event refuses kinds it does not list, so both functions have to learn a new
    // kind together.
    default:  // the pointer hovering, the stick pushed
        out.f32(input.point.x);
        out.f32(input.point.y);
        break;
    }
}

// Starts after kDesktopCode, which read_events has already consumed. The kind is compared as a
// plain number, so a byte that matches none of the listed kinds ends in fail. That includes the
// key kinds and the touch kinds other than TouchBegan, since those have a short form.
engine::InputEvent read_desktop_event(ByteReader& in) {
    using Kind = engine::InputEvent::Kind;
    uint8_t kind = in.u8();
    engine::InputEvent input{static_cast<Kind>(kind), 0, {}, engine::KeyCode::None};
    if (kind == static_cast<int>(Kind::TouchBegan)) {
        uint8_t device = in.u8();
        if (device == 0 || device >= kDeviceCount) in.fail("a touch from an unknown device");
        input.device = static_cast<engine::InputDevice>(device);
        input.touch_id = in.int32();
        input.point.x = in.f32();
        input.point.y = in.f32();
    } else if (kind == static_cast<int>(Kind::GamepadPressed) || kind == static_cast<int>(Kind::GamepadReleased)) {
        input.button = static_cast<engine::GamepadButton>(in.count(kGamepadButtons, "a gamepad button"));
    } else if (kind == static_cast<int>(Kind::MouseMoved) || kind == static_cast<int>(Kind::GamepadStick)) {
        input.point.x = in.f32();
        input.point.y = in.f32();
    } else {
        in.fail("a desktop event of unknown kind " + std::to_string(kind));
    }
    return input;
}

uint32_t crc_of(std::string_view bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Compares representations, which == does not: 0.0 and -0.0 are equal to == but differ here, while
// a NaN matches a NaN with the same bits.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A touch coordinate, predicted from the last one: 0 unchanged, 1 a whole step from it, 2 a
// whole number, 3 the float's bits. Every choice is checked to give back the very same float.
int coordinate_tag(float value, float previous, int64_t* whole) {
    if (same_bits(value, previous)) return 0;
    // A NaN, an infinity or a value of a million or more either way fails this test and goes out
    // as its raw bits.
    if (value > -1e6f && value < 1e6f) {
        auto step = static_cast<int64_t>(value - previous);
        auto number = static_cast<int64_t>(value);
        bool step_exact = same_bits(previous + static_cast<float>(step), value);
        bool number_exact = same_bits(static_cast<float>(number), value);
        // The smaller of the two whole numbers wins, as it tends to pack shorter. From 100 to 103
        // the step 3 beats the number 103 (tag 1); from 300 to 5 the number 5 beats the step -295
        // (tag 2); from 1.5 to 2.5 the step 1 is the one exact choice (tag 1). From 100 to 0.3
        // neither is exact, so tag 3 follows. The last argument of the choice is stored in whole,
        // which tags 0 and 3 leave untouched.
        if (step_exact && (!number_exact || std::abs(step) <= std::abs(number))) {
            *whole = step;
            return 1;
        }
        if (number_exact) {
            *whole = number;
            return 2;
        }
    }
    return 3;
}

// Tag 0 writes nothing here: the tag itself sits in the event's first byte, and the reader repeats
// its previous coordinate.
void write_coordinate(ByteWriter& out, int tag, int64_t whole, float value) {
    if (tag == 1 || tag == 2) out.svarint(whole);
    if (tag == 3) out.f32(value);
}

float read_coordinate(ByteReader& in, int tag, float previous) {
    switch (tag) {
    case 0:
        return previous;
    case 1:
        // This must stay the same float sum that coordinate_tag tested. Rounding then falls the
        // same way and the exact bits come back; a sum in another type could round differently.
        return previous + static_cast<float>(in.svarint());
    case 2:
        return static_cast<float>(in.svarint());
    default:
        return in.f32();
    }
}

void write_reply(ByteWriter& out, const HttpReply& reply) {
    // Bit 0 is the handler, bit 1 present, bit 2 succeeded: handler 1 with a response that
    // succeeded gives 1 | 2 | 4 = 7, the highest value read_reply accepts. A third handler would
    // run into the present bit. The remaining fields follow even when present is false, so the
    // layout is the same for each reply.
    out.u8(static_cast<uint8_t>(static_cast<int>(reply.handler) | reply.present << 1 | reply.succeeded << 2));
    out.svarint(reply.code);
    out.text(reply.error);
    out.text(reply.body);
}

HttpReply read_reply(ByteReader& in) {
    HttpReply reply;
    uint8_t flags = in.u8();
    if (flags > 7) in.fail("a server reply with unknown flags");
    reply.handler = static_cast<HttpReply::Handler>(flags & 1);
    reply.present = flags & 2;
    reply.succeeded = flags & 4;
    reply.code = in.int32();
    reply.error = in.text(kMaxText, "a reply's error text");
    reply.body = in.text(kMaxText, "a reply's body");
    return reply;
}

void write_reward(ByteWriter& out, const AdReward& reward) {
    out.text(reward.ad_id);
    out.text(reward.placement);
    out.f32(reward.amount);
    out.u8(reward.succeeded ? 1 : 0);
}

AdReward read_reward(ByteReader& in) {
    AdReward reward;
    reward.ad_id = in.text(kMaxText, "a reward's ad id");
    reward.placement = in.text(kMaxText, "a reward's placement");
    reward.amount = in.f32();
    uint8_t succeeded = in.u8();
    if (succeeded > 1) in.fail("a reward neither paid nor refused");
    reward.succeeded = succeeded == 1;
    return reward;
}

std::string write_events(const std::vector<FrameEvent>& events) {
    ByteWriter out;
    out.varint(events.size());
    uint32_t frame = 0;
    Vec2f last;
    for (auto& event : events) {
        // Frames are stored as steps from the event before: 10, 10, 25 become 10, 0, 15. The
        // events must be in frame order, because a step backwards would wrap round in unsigned
        // arithmetic to a huge number that read_events refuses.
        out.varint(event.frame - frame);
        frame = event.frame;
        if (auto* reply = std::get_if<HttpReply>(&event.what)) {
            out.u8(kReplyCode);
            write_reply(out, *reply);
            continue;
        }
        if (auto* reward = std::get_if<AdReward>(&event.what)) {
            out.u8(kRewardCode);
            write_reward(out, *reward);
            continue;
        }
        auto& input = std::get<engine::InputEvent>(event.what);
        if (desktop_event(input)) {
            write_desktop_event(out, input);
            continue;
        }
        int kind = static_cast<int>(input.kind);
        bool touch = kind <= static_cast<int>(engine::InputEvent::Kind::TouchCancelled);
        if (!touch) {
            out.u8(static_cast<uint8_t>(kind));
            out.varint(static_cast<uint64_t>(input.key));
            continue;
        }
        int64_t wx = 0, wy = 0;
        int tx = coordinate_tag(input.point.x, last.x, &wx), ty = coordinate_tag(input.point.y, last.y, &wy);
        // Packs the kind into bits 0-2, the x tag into 3-4, the y tag into 5-6 and "has a touch
        // id" into bit 7. Kind 1 with x a whole step, y unchanged and id 3 gives 1 | 8 | 0 | 128 =
        // 137. The id is written just when it is not 0, so a single finger with id 0 costs no
        // extra byte.
        out.u8(static_cast<uint8_t>(kind | tx << 3 | ty << 5 | (input.touch_id != 0) << 7));
        if (input.touch_id != 0) out.svarint(input.touch_id);
        write_coordinate(out, tx, wx, input.point.x);
        write_coordinate(out, ty, wy, input.point.y);
        // Short-form touches alone move the prediction point. Keys, replies, rewards and desktop
        // events leave it as it was, and read_events does the same; updating it in one place more
        // on either side would shift the coordinates that follow.
        last = input.point;
    }
    return out.take();
}

std::vector<FrameEvent> read_events(std::string_view bytes) {
    ByteReader in(bytes, "input");
    // every event takes two bytes at least: no count beyond that is believed
    size_t count = in.count(in.left() / 2, "the event count");
    std::vector<FrameEvent> events;
    events.reserve(count);
    uint64_t frame = 0;
    Vec2f last;
    for (size_t i = 0; i < count; ++i) {
        frame += in.count(kMaxFrames, "a frame step");
        // The sum is kept in 64 bits and tested after each step, so it cannot overflow before the
        // cast to uint32_t below.
        if (frame > kMaxFrames) in.fail("an event past the last possible frame");
        FrameEvent event{static_cast<uint32_t>(frame), {}};
        uint8_t code = in.u8();
        int kind = code & 7;
        // The whole byte has to match, not just its low three bits: kRewardCode is 6 | 8 = 14, and
        // 14 & 7 is 6 as well, so a test of kind alone would read a reward as a server reply. The
        // exact codes are tried first, and what is left with low bits 6 or 7 is refused as
        // unknown.
        if (kind == kReplyCode && code == kReplyCode) {
            event.what = read_reply(in);
        } else if (code == kRewardCode) {
            event.what = read_reward(in);
        } else if (code == kDesktopCode) {
            event.what = read_desktop_event(in);
        } else if (kind >= kEventKinds) {
            in.fail("an event of unknown kind " + std::to_string(code));
        } else if (kind > static_cast<int>(engine::InputEvent::Kind::TouchCancelled)) {
            // A key's code is its bare kind. The upper five bits hold tags and the id mark for
            // touches, so a key with one of them set was not written by write_events.
            if (code != kind) in.fail("a key event with touch flags");
            auto key = in.count(static_cast<uint64_t>(engine::KeyCode::Other), "a key code");
            event.what = engine::InputEvent{
                static_cast<engine::InputEvent::Kind>(kind), 0, {}, static_cast<engine::KeyCode>(key)};
        } else {
            engine::InputEvent input{static_cast<engine::InputEvent::Kind>(kind), 0, {}, engine::KeyCode::None};
            if (code & 0x80) input.touch_id = in.int32();
            // Undoes the packing of write_events: for 137, (137 >> 3) & 3 is 1 for x and (137 >>
            // 5) & 3 is 0 for y. The order id, x, y is the order in which the bytes were written.
            input.point.x = read_coordinate(in, (code >> 3) & 3, last.x);
            input.point.y = read_coordinate(in, (code >> 5) & 3, last.y);
            last = input.point;
            event.what = input;
        }
        events.push_back(std::move(event));
    }
    if (!in.done()) in.fail("bytes after the last event");
    return events;
}

std::string deflate_bytes(const std::string& raw) {
    // compressBound gives the largest size the packed data can take, so the buffer is big enough
    // up front. compress2 then puts the real length into size, and the resize cuts off the unused
    // rest.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(size);
    return packed;
}

// zlib's uncompress needs the output size beforehand, which is why encode stores it next to the
// packed bytes. The caller checks raw_size against kMaxInputBytes before this allocates that much.
// The reader is passed in just to report the failure.
std::string inflate_bytes(std::string_view packed, size_t raw_size, ByteReader& file) {
    std::string raw(raw_size, '\0');
    uLongf size = static_cast<uLongf>(raw_size);
    int status = uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                            static_cast<uLong>(packed.size()));
    // A stream that ends early can still return Z_OK with a smaller size, so the length is
    // compared too; otherwise the tail would be read as zero bytes.
    if (status != Z_OK || size != raw_size) file.fail("the packed input does not unpack");
    return raw;
}

void write_random(ByteWriter& out, const DRandom::State& random) {
    for (auto& stream : {random.gameplay, random.cosmetic}) {
        out.varint(stream.seed);
        out.varint(stream.draws);
    }
    for (auto word : random.c_library) out.u16(word);
}

DRandom::State read_random(ByteReader& in) {
    DRandom::State random;
    // Pointers, because an initializer list of the streams themselves would hold const copies and
    // the values read would be lost.
    for (auto* stream : {&random.gameplay, &random.cosmetic}) {
        // The bound keeps the cast to 32 bits from dropping anything; draws is taken as a full
        // varint without one.
        stream->seed = static_cast<uint32_t>(in.count(UINT32_MAX, "a stream's seed"));
        stream->draws = in.varint();
    }
    for (auto& word : random.c_library) word = in.u16();
    return random;
}

void write_settings(ByteWriter& out, const ReplayStart& start) {
    out.varint(start.settings.size());
    for (auto& [key, value] : start.settings) {
        out.text(key);
        // The type byte is the position of the held type in the variant: 0 for int, 1 for string.
        // read_settings tests for these numbers, so reordering the variant's alternatives changes
        // the format.
        out.u8(static_cast<uint8_t>(value.index()));
        if (auto* number = std::get_if<int>(&value))
            out.svarint(*number);
        else
            out.text(std::get<std::string>(value));
    }
}

void read_settings(ByteReader& in, ReplayStart& start) {
    size_t count = in.count(kMaxList, "the settings count");
    for (size_t i = 0; i < count; ++i) {
        std::string key = in.text(kMaxText, "a settings key");
        uint8_t type = in.u8();
        if (type == 0)
            start.settings.emplace_back(key, in.int32());
        else if (type == 1)
            start.settings.emplace_back(key, in.text(kMaxText, "a settings value"));
        else
            in.fail("a setting of unknown type");
    }
}

// The fields stand one after another with no tags, so read_header depends on this exact order. A
// field added, moved or widened makes older bytes unreadable and calls for a new kFormatVersion.
std::string write_header(const ReplayStart& start) {
    ByteWriter out;
    out.text(start.game_version);
    // The digests have a fixed size, so they go out raw with no length in front.
    for (auto& sha : start.catalogues) out.raw(std::string(sha.begin(), sha.end()));
    out.u8(static_cast<uint8_t>(start.mode));
    out.svarint(start.started_at);
    write_random(out, start.random);
    out.varint(start.clock_readings.size());
    // Readings are offsets from the start of the run, not from each other: a start at 1000 with
    // readings 1000, 1003 and 1010 gives 0, 3 and 10. They are signed, so a clock set back during
    // the run is kept as well.
    for (auto reading : start.clock_readings) out.svarint(reading - start.started_at);
    out.text(start.day);
    out.u8(static_cast<uint8_t>(start.daily_available | start.display_advertising << 1 | start.config_received << 2));
    out.text(start.message);
    out.text(start.player_name);
    write_settings(out, start);
    out.svarint(start.lives);
    out.svarint(start.lives_used);
    out.f32(start.shake_time);
    out.svarint(start.flash_opacity);
    out.varint(start.pressed_keys.size());
    for (auto key : start.pressed_keys) out.varint(static_cast<uint64_t>(key));
    out.varint(start.star_speeds.size());
    for (float speed : start.star_speeds) out.f32(speed);
    out.varint(start.stars.size());
    for (auto& star : start.stars) {
        out.f32(star.x);
        out.f32(star.y);
    }
    return out.take();
}

ReplayStart read_header(std::string_view bytes) {
    ByteReader in(bytes, "header");
    ReplayStart start;
    start.game_version = in.text(64, "the game version");
    for (auto& sha : start.catalogues) std::memcpy(sha.data(), in.raw(sha.size(), "a catalogue digest").data(), 32);
    uint8_t mode = in.u8();
    if (mode > 2) in.fail("an unknown run mode " + std::to_string(mode));
    start.mode = static_cast<RunMode>(mode);
    start.started_at = in.svarint();
    start.random = read_random(in);
    // A reading takes one byte at least, so a count above the bytes left cannot be true and is
    // refused before the loop begins.
    size_t readings = in.count(in.left(), "the clock reading count");
    for (size_t i = 0; i < readings; ++i) start.clock_readings.push_back(start.started_at + in.svarint());
    start.day = in.text(kMaxText, "the day key");
    uint8_t flags = in.u8();
    if (flags > 7) in.fail("unknown configuration flags");
    start.daily_available = flags & 1;
    start.display_advertising = flags & 2;
    start.config_received = flags & 4;
    start.message = in.text(kMaxText, "the message");
    start.player_name = in.text(kMaxText, "the player's name");
    read_settings(in, start);
    start.lives = in.int32();
    start.lives_used = in.int32();
    start.shake_time = in.f32();
    start.flash_opacity = in.int32();
    size_t keys = in.count(kMaxList, "the held key count");
    for (size_t i = 0; i < keys; ++i)
        start.pressed_keys.push_back(
            static_cast<engine::KeyCode>(in.count(static_cast<uint64_t>(engine::KeyCode::Other), "a held key")));
    size_t layers = in.count(kMaxList, "the star layer count");
    for (size_t i = 0; i < layers; ++i) start.star_speeds.push_back(in.f32());
    // A star is two floats of four bytes: with 80 bytes left, 10 stars are the most that can
    // follow.
    size_t stars = in.count(in.left() / 8, "the star count");
    for (size_t i = 0; i < stars; ++i) {
        float x = in.f32();
        start.stars.push_back({x, in.f32()});
    }
    if (!in.done()) in.fail("bytes after the last field");
    return start;
}

// Counters go out as the difference to the previous digest, so 1200 after 1180 costs just a 20.
// Folded fields are hashes that jump about, where a difference would save nothing; they take a
// fixed 16 bits. The cast keeps the low half, so values that went through fold come back
// unchanged.
void write_digest(ByteWriter& out, const WorldDigest& digest, const WorldDigest& previous) {
    for (int field = 0; field < WorldDigest::FieldCount; ++field) {
        if (folded(field))
            out.u16(static_cast<uint16_t>(digest.values[field]));
        else
            out.svarint(digest.values[field] - previous.values[field]);
    }
}

WorldDigest read_digest(ByteReader& in, const WorldDigest& previous) {
    WorldDigest digest;
    for (int field = 0; field < WorldDigest::FieldCount; ++field)
        digest.values[field] = folded(field) ? in.u16() : previous.values[field] + in.svarint();
    return digest;
}

std::string write_trailer(const Replay& replay) {
    ByteWriter out;
    auto& result = replay.result;
    out.u8(static_cast<uint8_t>(result.reason));
    out.varint(result.end_frame);
    for (int value : {result.wave_id, result.score, result.cash, result.lives_used}) out.svarint(value);
    out.f32(result.time_played);
    // Written against an empty digest, so the final counters can be read without the samples. The
    // chain of samples below starts from an empty digest of its own and does not build on this
    // one.
    write_digest(out, result.final_digest, WorldDigest{});
    out.varint(replay.digest_interval);
    out.varint(replay.digests.size());
    WorldDigest previous;
    uint32_t frame = 0;
    for (auto& sample : replay.digests) {
        out.varint(sample.frame - frame);
        frame = sample.frame;
        write_digest(out, sample.digest, previous);
        previous = sample.digest;
    }
    return out.take();
}

// Fills the replay in place, and the order matters within it: end_frame is read first because the
// digest frames are checked against it.
void read_trailer(std::string_view bytes, Replay& replay) {
    ByteReader in(bytes, "trailer");
    auto& result = replay.result;
    uint8_t reason = in.u8();
    if (reason > 3) in.fail("an unknown end of run " + std::to_string(reason));
    result.reason = static_cast<EndReason>(reason);
    result.end_frame = static_cast<uint32_t>(in.count(kMaxFrames, "the last frame"));
    for (int* value : {&result.wave_id, &result.score, &result.cash, &result.lives_used}) *value = in.int32();
    result.time_played = in.f32();
    result.final_digest = read_digest(in, WorldDigest{});
    replay.digest_interval = static_cast<uint32_t>(in.count(kMaxFrames, "the digest interval"));
    if (replay.digest_interval == 0) in.fail("a digest interval of 0");
    // a digest takes two bytes per folded field and one per counter at least
    size_t count = in.count(in.left() / 21, "the digest count");
    uint64_t frame = 0;
    WorldDigest previous;
    for (size_t i = 0; i < count; ++i) {
        // Steps add up as in read_events, and each digest becomes the base for the next, so one
        // wrong counter would carry through the samples after it.
        frame += in.count(kMaxFrames, "a digest's frame step");
        if (frame > result.end_frame) in.fail("a digest after the last frame");
        DigestSample sample{static_cast<uint32_t>(frame), read_digest(in, previous)};
        previous = sample.digest;
        replay.digests.push_back(sample);
    }
    if (!in.done()) in.fail("bytes after the last digest");
}

}  // namespace

// Builds the blocks in the order decode takes them. A block is finished as its own string first,
// because its length has to stand in front of it.
std::string encode(const Replay& replay) {
    ByteWriter out;
    out.raw(std::string(kMagic, sizeof kMagic));
    out.u16(kFormatVersion);
    std::string header = write_header(replay.start);
    out.u32(static_cast<uint32_t>(header.size()));
    out.raw(header);
    std::string input = write_events(replay.events);
    std::string packed = deflate_bytes(input);
    // Both lengths are needed: the unpacked one to size the output buffer, the packed one to find
    // where the trailer begins.
    out.u32(static_cast<uint32_t>(input.size()));
    out.u32(static_cast<uint32_t>(packed.size()));
    out.raw(packed);
    std::string trailer = write_trailer(replay);
    out.u32(static_cast<uint32_t>(trailer.size()));
    out.raw(trailer);
    // Has to come last, as it covers the bytes written so far, mark and version included.
    out.u32(crc_of(out.bytes()));
    return out.take();
}

// The checks go from cheap to costly, and nothing past the version is parsed until the checksum
// matches. The checksum shows damage, not sense: a file can match it and still hold impossible
// values, so the block readers test their fields all the same.
std::optional<Replay> decode(std::string_view bytes, std::string* error) {
    try {
        ByteReader file(bytes, "replay file");
        if (bytes.size() > kMaxFileBytes)
            file.fail("oversized: " + std::to_string(bytes.size()) + " bytes, at most " +
                      std::to_string(kMaxFileBytes));
        if (bytes.size() < sizeof kMagic + 2 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
            file.fail("not a replay (no HALCYRAR mark at the start)");
        file.raw(sizeof kMagic, "the mark");
        uint16_t version = file.u16();
        // Tested ahead of the checksum so that a file of another version is named as such, even if
        // that version ends in something other than this CRC.
        if (version != kFormatVersion)
            file.fail("format version " + std::to_string(version) + ", this game reads " +
                      std::to_string(kFormatVersion));
        // With fewer than 14 bytes the last four would overlap the mark or the version: in a file
        // of 12 bytes the checksum would be taken from bytes 8 to 11, where the version is.
        if (bytes.size() < 4 + sizeof kMagic + 2) file.fail("cut short before its checksum");
        std::string_view body = bytes.substr(0, bytes.size() - 4);
        ByteReader tail(bytes.substr(bytes.size() - 4), "replay file");
        if (tail.u32() != crc_of(body)) file.fail("damaged: the checksum does not match");
        Replay replay;
        replay.start = read_header(file.raw(file.u32(), "the header"));
        size_t raw_size = file.u32();
        if (raw_size > kMaxInputBytes) file.fail("the input unpacks to more than " + std::to_string(kMaxInputBytes));
        std::string_view packed = file.raw(file.u32(), "the packed input");
        // read_events looks into the unpacked string through a view. The temporary lives until the
        // end of this statement, which is long enough for the call but no longer.
        replay.events = read_events(inflate_bytes(packed, raw_size, file));
        read_trailer(file.raw(file.u32(), "the trailer"), replay);
        // This reader runs over the whole file, so the four bytes of the checksum must still be
        // left, no more and no fewer.
        if (file.left() != 4) file.fail("bytes after the trailer");
        // Can be tested just now, because the events are unpacked before the trailer that holds
        // end_frame. An event on the last frame itself is accepted.
        for (auto& event : replay.events)
            if (event.frame > replay.result.end_frame) file.fail("an event after the last frame");
        return replay;
    } catch (const ReplayFormatError& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// These words become part of the file names in ReplayStore, whose name pattern lists the same
// three; a new or changed word has to be added there, or the store no longer sees such files.
const char* mode_name(RunMode mode) {
    switch (mode) {
    case RunMode::Daily:
        return "daily";
    case RunMode::Continued:
        return "continued";
    default:
        return "normal";
    }
}

const char* end_name(EndReason reason) {
    switch (reason) {
    case EndReason::Saved:
        return "saved";
    case EndReason::Abandoned:
        return "abandoned";
    case EndReason::Quit:
        return "quit";
    default:
        return "game over";
    }
}

// Decides which fields take 16 bits in a file and which are written as differences. The three
// exceptions lie inside the range but are treated as counters. write_digest, read_digest and fold
// all ask here, so a change alters the format.
bool folded(int field) {
    return field >= WorldDigest::PlayerPosition && field <= WorldDigest::PowerupStates && field != WorldDigest::Ships &&
           field != WorldDigest::Bullets && field != WorldDigest::Powerups;
}

// Mixes the upper half of the low 32 bits into the lower half: 0x12345678 becomes 0x5678 ^ 0x1234
// = 0x444c. Folding twice changes nothing, since a 16-bit value has no upper half. A digest has to
// be folded before it is compared with one read from a file.
WorldDigest fold(const WorldDigest& digest) {
    WorldDigest out = digest;
    for (int field = 0; field < WorldDigest::FieldCount; ++field)
        if (folded(field)) {
            auto v = static_cast<uint32_t>(digest.values[field]);
            out.values[field] = (v ^ (v >> 16)) & 0xffff;
        }
    return out;
}

}  // namespace replay
