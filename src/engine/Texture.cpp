/*
 * Decodes PNGs into RGBA textures, keeps zstd-packed copies so that raw pixels can be dropped and
 * restored, and caches the textures by resolved path. A lookup tries the names already found, then
 * the cache, then the preload worker's results, and decodes the file itself last. The worker
 * shares only the preload maps, under preload_mutex_, and the atomic counters; the cache maps have
 * no lock and belong to the calling thread. Search path generations and a count of clears tell
 * whether a preloaded picture is still current.
 */
#include "engine/Texture.h"

#include <png.h>
#include <zstd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace engine {

namespace {
// Atomic because the preload worker constructs textures too.
std::atomic<uint64_t> next_texture_id{1};

bool validSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxTextureSide && height <= kMaxTextureSide;
}

// Screenshots of a large window may be wider than any texture; still bounded so that
// width * height * 4 stays well inside the address space.
bool validImageSize(int width, int height) { return width > 0 && height > 0 && width <= 16384 && height <= 16384; }
}  // namespace

Texture::Texture() : id_(next_texture_id++) {}

std::shared_ptr<Texture> Texture::fromRGBA(const uint8_t* rgba, int width, int height) {
    if (!rgba || !validSize(width, height)) return std::make_shared<Texture>();
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    return fromRGBA(std::vector<uint8_t>(rgba, rgba + bytes), width, height);
}

std::shared_ptr<Texture> Texture::fromRGBA(std::vector<uint8_t> rgba, int width, int height) {
    auto texture = std::make_shared<Texture>();
    // The buffer must match exactly: 2 x 3 pixels need 24 bytes. A mismatch yields the empty
    // texture.
    if (!validSize(width, height) || rgba.size() != static_cast<size_t>(width) * height * 4) return texture;
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(rgba);
    return texture;
}

namespace {

// Reads the PNG's header into `image`; false when it is not a PNG or claims more than
// kMaxTextureSide on a side (`refusal`, when given, then says why).
bool readHeader(png_image& image, const std::vector<uint8_t>& bytes, std::string* refusal) {
    // Zeroing also lets callers pass the image to png_image_free() when no header was read, as
    // with empty input.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    bool header = !bytes.empty() && png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
    // Compared unsigned, before the callers cast to int, so a huge claimed width cannot turn
    // negative and pass. 4096 fits, 4097 does not.
    bool fits = header && image.width <= static_cast<png_uint_32>(kMaxTextureSide) &&
                image.height <= static_cast<png_uint_32>(kMaxTextureSide);
    if (header && !fits && refusal)
        *refusal = std::to_string(image.width) + " x " + std::to_string(image.height) + " is larger than " +
                   std::to_string(kMaxTextureSide) + " on a side";
    return fits;
}

}  // namespace

std::shared_ptr<Texture> Texture::fromPNG(const std::vector<uint8_t>& bytes, const std::string& name,
                                          std::string* refusal) {
    png_image image;
    std::shared_ptr<Texture> texture;
    if (readHeader(image, bytes, refusal)) {
        // The format must be set before PNG_IMAGE_SIZE, which depends on it: at four bytes a
        // pixel, 100 x 50 takes 20000 bytes.
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            texture = fromRGBA(std::move(pixels), static_cast<int>(image.width), static_cast<int>(image.height));
    }
    png_image_free(&image);
    if (!texture) texture = std::make_shared<Texture>();
    texture->name_ = name;
    // Only a named, decoded picture counts as from a file, because restorePixels() may have to
    // read it again by that name.
    texture->from_file_ = !texture->empty() && !name.empty();
    return texture;
}

std::shared_ptr<Texture> Texture::sizeFromPNG(const std::vector<uint8_t>& bytes, const std::string& name,
                                              std::string* refusal) {
    png_image image;
    auto texture = std::make_shared<Texture>();
    // from_file_ stays false here, so packPixels() and dropPixels() pass this texture by, though
    // pixelsDropped() is true for it.
    if (readHeader(image, bytes, refusal) && validSize(static_cast<int>(image.width), static_cast<int>(image.height))) {
        texture->width_ = static_cast<int>(image.width);
        texture->height_ = static_cast<int>(image.height);
    }
    png_image_free(&image);
    texture->name_ = name;
    return texture;
}

void Texture::packPixels() {
    // Packs at most once while a packed copy is held, so dropPixels() costs no compression after
    // the worker has packed.
    if (!from_file_ || pixels_.empty() || !packed_.empty()) return;
    // the fastest standard level: packing is done once per picture, unpacking on the main thread
    std::vector<uint8_t> packed(ZSTD_compressBound(pixels_.size()));
    size_t size = ZSTD_compress(packed.data(), packed.size(), pixels_.data(), pixels_.size(), 1);
    if (ZSTD_isError(size)) return;  // restorePixels() decodes the file instead
    packed.resize(size);
    packed.shrink_to_fit();
    packed_ = std::move(packed);
}

void Texture::dropPixels() {
    if (!from_file_) return;
    // Must run before the swap, since it reads pixels_. If packing fails the pixels still go, and
    // the file is the only source left.
    packPixels();
    std::vector<uint8_t>().swap(pixels_);  // the memory goes, not just the size
}

bool Texture::restorePixels() {
    if (!pixelsDropped()) return !empty();
    if (!packed_.empty()) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
        size_t size = ZSTD_decompress(pixels.data(), pixels.size(), packed_.data(), packed_.size());
        // A frame that unpacks to another length is treated like an error, so pixels_ always
        // matches width_ and height_ here.
        if (!ZSTD_isError(size) && size == pixels.size()) {
            pixels_ = std::move(pixels);
            return true;
        }
        log("Texture: %s cannot be unpacked; decoding its file again", name_.c_str());
        std::vector<uint8_t>().swap(packed_);
    }
    auto again = fromPNG(files().getDataFromFile(name_), name_);
    // A failed decode comes back as 0 x 0, so this one comparison catches a missing file as well
    // as one replaced by a picture of another size.
    if (again->width_ != width_ || again->height_ != height_) {
        log("Texture: %s cannot be decoded again as %d x %d", name_.c_str(), width_, height_);
        return false;
    }
    pixels_ = std::move(again->pixels_);
    return true;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
    FileUtils& paths = files();
    // A new generation can make a name resolve to another path, so the name map is emptied. cache_
    // is keyed by resolved path and stays.
    if (found_generation_ != paths.generation()) {
        found_.clear();
        found_generation_ = paths.generation();
    }
    if (auto known = found_.find(file); known != found_.end()) return known->second;
    std::string path = paths.fullPathForFilename(file);
    auto it = cache_.find(path);
    if (it == cache_.end()) {
        // The worker already counted this picture in additions_, so it is not counted again here.
        if (auto texture = takePreloaded(path)) {
            markStandby(*texture);
            it = cache_.emplace(path, texture).first;
        }
    }
    if (it == cache_.end()) {
        std::vector<uint8_t> bytes = paths.getDataFromFile(file);
        std::string refusal;
        auto texture =
            pixels_wanted_ ? Texture::fromPNG(bytes, file, &refusal) : Texture::sizeFromPNG(bytes, file, &refusal);
        if (!refusal.empty())
            log("Texture: %s is refused: %s", path.c_str(), refusal.c_str());
        else if (texture->empty() && !bytes.empty())
            log("Texture: %s is not a readable PNG", path.c_str());
        markStandby(*texture);
        // Failures are cached too, so the same path is not decoded and logged again on each
        // request.
        it = cache_.emplace(path, texture).first;
        ++additions_;
    }
    // a missing picture is looked for again next time: it may yet be written
    if (!it->second->empty()) found_[file] = it->second;
    return it->second;
}

TextureCache::~TextureCache() { waitForPreload(); }

void TextureCache::preload(const std::vector<std::string>& files_wanted) {
    if (!pixels_wanted_) return;  // sizes are read at once, when asked for
    FileUtils& paths = files();
    // One worker at a time: assigning to a std::thread that is still joinable would end the
    // program.
    waitForPreload();
    std::vector<std::pair<std::string, std::string>> wanted;  // name and resolved path
    {
        std::lock_guard<std::mutex> lock(preload_mutex_);
        // a picture decoded for other search paths, or for a cache cleared since, is not taken
        if (preload_generation_ != paths.generation() || preload_clears_ != clears_) preloaded_.clear();
        preload_generation_ = paths.generation();
        preload_clears_ = clears_;
        for (const auto& file : files_wanted) {
            std::string path = paths.fullPathForFilename(file);
            if (cache_.count(path) || preloaded_.count(path) || !fileExists(path)) continue;
            wanted.emplace_back(file, path);
            // Registered before the thread starts, so a get() straight after preload() waits for
            // the worker.
            preloading_.insert(path);
        }
    }
    if (wanted.empty()) return;
    preloader_ = std::thread([this, wanted = std::move(wanted)] {
        for (const auto& [name, path] : wanted) {
            std::string bytes;
            std::shared_ptr<Texture> texture;
            if (readFile(path, &bytes)) {
                texture = Texture::fromPNG(std::vector<uint8_t>(bytes.begin(), bytes.end()), name);
                texture->packPixels();  // here, not in the frame that uploads it and lets its pixels go
            }
            // Taken only after reading, decoding and packing, so the main thread is never held up
            // by that work through the lock.
            std::lock_guard<std::mutex> lock(preload_mutex_);
            // a bad picture is left for get() to find out again, and log
            if (texture && !texture->empty()) {
                preloaded_[path] = texture;
                ++additions_;
            }
            // Erased on failure too; takePreloaded() would otherwise wait forever for this path.
            preloading_.erase(path);
            preload_landed_.notify_all();
        }
    });
}

std::shared_ptr<Texture> TextureCache::takePreloaded(const std::string& path) {
    std::unique_lock<std::mutex> lock(preload_mutex_);
    // one the worker has yet to finish is waited for, not decoded twice (lists come in order of use)
    preload_landed_.wait(lock, [&] { return preloading_.count(path) == 0; });
    auto it = preloaded_.find(path);
    if (it == preloaded_.end()) return nullptr;
    auto texture = it->second;
    preloaded_.erase(it);
    // A picture from an older generation or from before a clear is removed and withheld, so get()
    // decodes the file itself.
    if (preload_generation_ != files().generation() || preload_clears_ != clears_) return nullptr;
    return texture;
}

std::vector<std::shared_ptr<Texture>> TextureCache::decoded() {
    {
        std::lock_guard<std::mutex> lock(preload_mutex_);
        bool current = preload_generation_ == files().generation() && preload_clears_ == clears_;
        for (auto it = preloaded_.begin(); it != preloaded_.end();) {
            if (current) {
                markStandby(*it->second);
                // emplace keeps a texture already cached under this path, so pointers handed out
                // earlier stay the cached ones.
                cache_.emplace(it->first, it->second);
            }
            it = preloaded_.erase(it);
        }
    }
    std::vector<std::shared_ptr<Texture>> all;
    all.reserve(cache_.size());
    for (const auto& [path, texture] : cache_)
        if (!texture->empty()) all.push_back(texture);
    return all;
}

void TextureCache::setStandby(const std::vector<std::string>& files, bool standby) {
    bool changed = false;
    // Only real changes count: inserting a name already there, or erasing an absent one, leaves
    // `changed` as it was. Textures match by the name they were first loaded under, not by path.
    for (const auto& file : files) changed |= standby ? standby_.insert(file).second : standby_.erase(file) > 0;
    if (!changed) return;
    for (auto& [path, texture] : cache_) markStandby(*texture);
    ++additions_;  // what a backend should hold has changed
}

void TextureCache::waitForPreload() {
    if (preloader_.joinable()) preloader_.join();
}

void TextureCache::clear() {
    // Joined first, so no worker can add a picture after the maps are emptied. Textures still held
    // elsewhere live on through their shared pointers.
    waitForPreload();
    ++clears_;
    cache_.clear();
    found_.clear();
    std::lock_guard<std::mutex> lock(preload_mutex_);
    preloaded_.clear();
}

void TextureCache::adopt(const TextureCache& other) {
    // insert() keeps this cache's own entry where both have the path. The textures are shared, not
    // copied, so the standby marks set next show in both caches.
    cache_.insert(other.cache_.begin(), other.cache_.end());
    for (auto& [path, texture] : cache_) markStandby(*texture);
    ++additions_;
}

bool writePNG(const std::string& path, const uint8_t* rgba, int width, int height) {
    if (!rgba || !validImageSize(width, height)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The row stride of 0 means tightly packed rows, so `rgba` must hold width * height * 4 bytes.
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace engine
