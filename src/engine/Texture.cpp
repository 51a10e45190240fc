#include "engine/Texture.h"

#include <png.h>

#include <atomic>
#include <cstring>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Platform.h"

namespace engine {

namespace {
std::atomic<uint64_t> next_texture_id{1};

bool validSize(int width, int height) {
    // Bounded so that width * height * 4 stays well inside the address space.
    return width > 0 && height > 0 && width <= 16384 && height <= 16384;
}
}  // namespace

Texture::Texture() : id_(next_texture_id++) {}

std::shared_ptr<Texture> Texture::fromRGBA(const uint8_t* rgba, int width, int height) {
    if (!rgba || !validSize(width, height)) return std::make_shared<Texture>();
    size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    return fromRGBA(std::vector<uint8_t>(rgba, rgba + bytes), width, height);
}

std::shared_ptr<Texture> Texture::fromRGBA(std::vector<uint8_t> rgba, int width, int height) {
    auto texture = std::make_shared<Texture>();
    if (!validSize(width, height) || rgba.size() != static_cast<size_t>(width) * height * 4) return texture;
    texture->width_ = width;
    texture->height_ = height;
    texture->pixels_ = std::move(rgba);
    return texture;
}

std::shared_ptr<Texture> Texture::fromPNG(const std::vector<uint8_t>& bytes, const std::string& name) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::shared_ptr<Texture> texture;
    if (!bytes.empty() && png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) &&
        validSize(static_cast<int>(image.width), static_cast<int>(image.height))) {
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            texture = fromRGBA(std::move(pixels), static_cast<int>(image.width), static_cast<int>(image.height));
    }
    png_image_free(&image);
    if (!texture) texture = std::make_shared<Texture>();
    texture->name_ = name;
    return texture;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& file) {
    FileUtils& paths = files();
    if (found_generation_ != paths.generation()) {
        found_.clear();
        found_generation_ = paths.generation();
    }
    if (auto known = found_.find(file); known != found_.end()) return known->second;
    std::string path = paths.fullPathForFilename(file);
    auto it = cache_.find(path);
    if (it == cache_.end()) {
        std::vector<uint8_t> bytes = paths.getDataFromFile(file);
        auto texture = Texture::fromPNG(bytes, file);
        if (texture->empty() && !bytes.empty()) log("Texture: %s is not a readable PNG", path.c_str());
        it = cache_.emplace(path, texture).first;
    }
    // a missing picture is looked for again next time: it may yet be written
    if (!it->second->empty()) found_[file] = it->second;
    return it->second;
}

TextureCache::~TextureCache() { waitForPreload(); }

void TextureCache::preload(const std::vector<std::string>& files_wanted) {
    FileUtils& paths = files();
    std::vector<std::pair<std::string, std::string>> wanted;  // name and resolved path
    for (const auto& file : files_wanted) {
        std::string path = paths.fullPathForFilename(file);
        if (!cache_.count(path) && fileExists(path)) wanted.emplace_back(file, path);
    }
    if (wanted.empty()) return;
    waitForPreload();
    // a picture decoded for other search paths, or for a cache cleared since, is not taken
    uint64_t generation = paths.generation(), clears = clears_;
    preloader_ = std::thread([this, wanted = std::move(wanted), generation, clears] {
        for (const auto& [name, path] : wanted) {
            std::string bytes;
            if (!readFile(path, &bytes)) continue;
            auto texture = Texture::fromPNG(std::vector<uint8_t>(bytes.begin(), bytes.end()), name);
            if (texture->empty()) continue;  // get() finds it out again, and logs it
            Director::instance().runOnMainThread([this, path, texture, generation, clears] {
                // one get() decoded meanwhile stays: sprites may show it
                if (generation == files().generation() && clears == clears_) cache_.emplace(path, texture);
            });
        }
    });
}

void TextureCache::waitForPreload() {
    if (preloader_.joinable()) preloader_.join();
}

void TextureCache::clear() {
    waitForPreload();
    ++clears_;
    cache_.clear();
    found_.clear();
}

bool writePNG(const std::string& path, const uint8_t* rgba, int width, int height) {
    if (!rgba || !validSize(width, height)) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

}  // namespace engine
