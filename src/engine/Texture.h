#pragma once
// Textures: 8-bit RGBA pixels kept in memory (so headless runs know sizes and
// pixels), uploaded by the desktop backend on first draw.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

// The largest texture side the game takes, in pixels: its biggest picture is 2400 high, and a
// file claiming more is refused from its header, before any pixel memory is taken.
constexpr int kMaxTextureSide = 4096;

class Texture {
public:
    // From an RGBA buffer (row-major, top row first). Returns an empty texture for bad sizes.
    static std::shared_ptr<Texture> fromRGBA(const uint8_t* rgba, int width, int height);
    static std::shared_ptr<Texture> fromRGBA(std::vector<uint8_t> rgba, int width, int height);
    // Decodes a PNG file's bytes; an empty texture (0 × 0) when they are not a PNG or claim
    // more than kMaxTextureSide on a side (`refusal`, when given, then says why).
    static std::shared_ptr<Texture> fromPNG(const std::vector<uint8_t>& bytes, const std::string& name,
                                            std::string* refusal = nullptr);
    // The same picture's size from its header alone, without pixels: for a process that never
    // draws (the replay verifier), where decoding would be most of a launch.
    static std::shared_ptr<Texture> sizeFromPNG(const std::vector<uint8_t>& bytes, const std::string& name,
                                                std::string* refusal = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    // Empty while dropped (see dropPixels).
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    const std::string& name() const { return name_; }

    // A backend that holds its own copy of a picture decoded from a file lets the texture's go
    // (megabytes each) and keeps them packed instead: the pictures are mostly flat colour, so a
    // full screen packs into tens of kilobytes, and restorePixels() unpacks it in well under a
    // millisecond where decoding the file again takes several (a backend that dropped its copy
    // may want it back in the middle of play). Generated textures keep theirs. Pixels never
    // change once made, so nothing else is lost.
    bool fromFile() const { return from_file_; }
    void packPixels();  // the packed copy now (the preloading worker makes it, off the main thread)
    void dropPixels();  // packs first, unless already packed
    bool pixelsDropped() const { return !empty() && pixels_.empty(); }
    size_t packedBytes() const { return packed_.size(); }
    bool restorePixels();  // false when neither the packed copy nor the file gives the same size

    // Nearest-neighbour sampling (crisp pixels) instead of linear filtering. Asking for the
    // sampling a texture already has changes nothing, so nothing is uploaded again.
    void setAliasTexParameters() { setNearest(true); }
    void setAntiAliasTexParameters() { setNearest(false); }
    bool nearest() const { return nearest_; }
    // No screen can show it next (see TextureCache::setStandby): a backend may let go of its upload.
    bool standby() const { return standby_; }

    // Bumped whenever pixels or sampling change, so a backend knows to re-upload.
    uint64_t version() const { return version_; }
    uint64_t id() const { return id_; }
    // Backend-owned upload of this texture (e.g. an SDL_Texture), released with the texture.
    std::shared_ptr<void> backend_handle;
    uint64_t backend_version = 0;

    Texture();

private:
    friend class TextureCache;  // puts pictures on standby and back

    void setNearest(bool nearest) {
        if (nearest_ == nearest) return;
        nearest_ = nearest;
        ++version_;
    }

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> packed_;  // zstd frame of pixels_, once packPixels() has run
    std::string name_;
    bool nearest_ = false;
    bool from_file_ = false;
    bool standby_ = false;
    uint64_t version_ = 1;
    uint64_t id_;
};

// PNG textures cached by resolved path. A missing or malformed file is logged once
// and yields an empty texture. The platform keeps the one the game uses (engine::textures()).
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    std::shared_ptr<Texture> get(const std::string& file);
    // Decodes these pictures on a worker thread, so their first showing costs no decoding; get()
    // takes one the worker has done, and waits for one it is still on.
    void preload(const std::vector<std::string>& files);
    // Until the worker has decoded them all.
    void waitForPreload();
    // Every decoded picture held: those get() has handed out and those the worker has finished
    // (which get() then finds at once). Never waits for the worker.
    std::vector<std::shared_ptr<Texture>> decoded();
    // Moves whenever a decoded picture joins the cache (the worker's included), so a caller that
    // has been through decoded() need not look again until it moves.
    uint64_t additions() const { return additions_; }
    // Puts these pictures (by the names asked for) on standby or takes them off it: pictures no
    // screen can show soon (the menu's and the game over's, while a run is played). A backend may
    // let go of their uploads meanwhile and uploads them ahead again once they are off. Moves
    // additions() when anything changes.
    void setStandby(const std::vector<std::string>& files, bool standby);
    void clear();
    // False: pictures are read for their sizes only (Texture::sizeFromPNG) and preload() does
    // nothing. Only for a process that never draws.
    void setPixelsWanted(bool wanted) { pixels_wanted_ = wanted; }
    // Takes the textures `other` holds that this one lacks, so a second game launched in the
    // same process need not decode them again.
    void adopt(const TextureCache& other);

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;  // by resolved path
    // Pictures already found, by the name asked for: a sprite spawned every frame costs no file lookup.
    std::unordered_map<std::string, std::shared_ptr<Texture>> found_;
    uint64_t found_generation_ = 0;
    uint64_t clears_ = 0;
    std::atomic<uint64_t> additions_{0};
    bool pixels_wanted_ = true;
    std::set<std::string> standby_;  // names on standby, also for pictures decoded later
    void markStandby(Texture& texture) const { texture.standby_ = standby_.count(texture.name()) > 0; }
    std::thread preloader_;

    // The worker's results, until get() takes them (guarded by preload_mutex_).
    std::shared_ptr<Texture> takePreloaded(const std::string& path);
    std::mutex preload_mutex_;
    std::condition_variable preload_landed_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> preloaded_;  // by resolved path
    std::set<std::string> preloading_;  // resolved paths the worker has yet to finish
    uint64_t preload_generation_ = 0, preload_clears_ = 0;  // what the worker's pictures were decoded for
};

// Writes RGBA pixels as a PNG file; false on failure.
bool writePNG(const std::string& path, const uint8_t* rgba, int width, int height);

}  // namespace engine
