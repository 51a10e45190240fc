#include "engine/sdl/SdlRenderer.h"
#include "engine/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/TextField.h"
#include "engine/Texture.h"

namespace engine::sdl {

// One upload of an engine texture into one SDL renderer, with the modulation last set on it.
struct GpuTexture {
    SDL_Texture* texture = nullptr;
    std::weak_ptr<int> owner;
    int width = 0, height = 0;
    Color4B mod{255, 255, 255, 255};
    bool nearest = false;  // the picture asks for crisp pixels
    bool opaque = false;  // every pixel's alpha is 255
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    bool screen_sized = false;  // as large as the design area: a screen's picture
    bool drawn_scaled = false;  // a screen's picture once drawn other than pixel for pixel
    SDL_ScaleMode sampling = SDL_ScaleModeBest;  // none set yet (the game never asks for this one)
    bool restorable = false;  // its pixels can be had again after an eviction (a picture from a file)
    // What went to the driver: one column when every column is the same, one row when every row
    // is, one pixel when both (width and height stay the picture's, for the draws' coordinates).
    int stored_width = 0, stored_height = 0;
    Color4B colour{};  // of a one-colour picture (stored as one pixel)
    uint64_t drawn = 0;  // the frame it was last drawn in; 0: not drawn yet
    bool evicted = false;  // let go of after it was left undrawn (evictIdle)
    ~GpuTexture() {
        if (texture && !owner.expired()) SDL_DestroyTexture(texture);
    }
};

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Every row the same: stripes that run from top to bottom.
bool rowsRepeat(const std::vector<uint8_t>& rgba, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 1; y < height; ++y)
        if (std::memcmp(&rgba[y * row], rgba.data(), row) != 0) return false;
    return true;
}

// Every column the same: each row is one colour (bands that span the picture's width). A row is
// one colour when it equals itself shifted by one pixel: one comparison a row.
bool columnsRepeat(const std::vector<uint8_t>& rgba, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t* first = &rgba[y * row];
        if (std::memcmp(first, first + 4, row - 4) != 0) return false;
    }
    return true;
}

uint64_t storedBytes(const GpuTexture& gpu) { return uint64_t(gpu.stored_width) * uint64_t(gpu.stored_height) * 4; }

bool oneColour(const GpuTexture& gpu) { return gpu.stored_width == 1 && gpu.stored_height == 1; }

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect out;
    if (!SDL_IntersectRect(&a, &b, &out)) return {a.x, a.y, 0, 0};
    return out;
}

void setModulation(GpuTexture& gpu, Color4B color) {
    if (gpu.mod.r != color.r || gpu.mod.g != color.g || gpu.mod.b != color.b)
        SDL_SetTextureColorMod(gpu.texture, color.r, color.g, color.b);
    if (gpu.mod.a != color.a) SDL_SetTextureAlphaMod(gpu.texture, color.a);
    gpu.mod = color;
}

// An opaque picture drawn at full alpha replaces what is under it, blended or not: without
// blending the rasteriser does not read the pixels under it (a software one pays for each).
bool setBlending(GpuTexture& gpu, uint8_t alpha) {
    SDL_BlendMode blend = gpu.opaque && alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (gpu.blend != blend) SDL_SetTextureBlendMode(gpu.texture, blend);
    gpu.blend = blend;
    return blend == SDL_BLENDMODE_BLEND;
}

bool allOpaque(const uint8_t* rgba, size_t bytes) {
    for (size_t i = 3; i < bytes; i += 4)
        if (rgba[i] != 255) return false;
    return bytes > 0;
}

bool allOpaque(const std::vector<uint8_t>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return !rgba.empty();
}

// Whether a draw whose output bounds are `bounds` can touch a pixel inside `clip`.
bool touches(const SDL_FRect& bounds, const SDL_Rect& clip) {
    return bounds.w > 0 && bounds.h > 0 && bounds.x < clip.x + clip.w && bounds.x + bounds.w > clip.x &&
           bounds.y < clip.y + clip.h && bounds.y + bounds.h > clip.y;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer), token_(std::make_shared<int>(0)) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

const TtfLibrary* SdlRenderer::text() {
    if (ttf_tried_) return ttf_;
    ttf_tried_ = true;
    std::string missing;
    const TtfLibrary* library = TtfLibrary::load(&missing);
    if (!library)
        log("sdl: text fields are not drawn, SDL2_ttf cannot be loaded: %s", missing.c_str());
    else if (library->WasInit() || library->Init() == 0)
        ttf_ = library;
    else
        log("sdl: text fields are not drawn, SDL2_ttf failed: %s", SDL_GetError());
    return ttf_;
}

SdlRenderer::~SdlRenderer() {
    for (auto& weak : uploads_) {
        if (auto gpu = weak.lock(); gpu && gpu->texture) {
            SDL_DestroyTexture(gpu->texture);
            gpu->texture = nullptr;
        }
    }
    for (auto& [key, image] : texts_) SDL_DestroyTexture(image.texture);
    if (rebind_) SDL_DestroyTexture(rebind_);
    for (auto& [key, f] : fonts_)
        if (f) ttf_->CloseFont(f);
    if (ttf_) ttf_->Quit();
}

void SdlRenderer::setLetterbox(Rect output_rect, Size design) {
    letterbox_ = output_rect;
    design_ = design;
    scale_ = design.width > 0 ? output_rect.width / design.width : 1;
    // Pixel art stays crisp when it is enlarged; shrunk, nearest sampling drops whole strokes
    // of the text, so a window smaller than the design size blends instead.
    bool shrinking = scale_ < 1;
    bool unit = scale_ == 1 && output_rect.x == std::floor(output_rect.x) && output_rect.y == std::floor(output_rect.y);
    if (shrinking == shrinking_ && unit == unit_scale_) return;
    shrinking_ = shrinking;
    unit_scale_ = unit;
    for (auto& weak : uploads_)
        if (auto gpu = weak.lock(); gpu && gpu->texture) applySampling(*gpu);
}

SDL_ScaleMode SdlRenderer::scaleMode(const GpuTexture& gpu) const {
    if (gpu.nearest) return shrinking_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    // Drawn pixel for pixel, linear sampling reads each texel at its centre: nearest gives the
    // same pixels, and a software rasteriser fills a full-screen picture much faster with it.
    if (gpu.screen_sized && !gpu.drawn_scaled && unit_scale_) return SDL_ScaleModeNearest;
    return SDL_ScaleModeLinear;
}

void SdlRenderer::applySampling(GpuTexture& gpu) {
    SDL_ScaleMode mode = scaleMode(gpu);
    if (mode == gpu.sampling) return;
    // SDL changes the sampling at once, not in turn with the draws it has queued, and binds the
    // texture behind its own back: what is queued is carried out first, and SDL binds afresh after.
    SDL_RenderFlush(renderer_);
    SDL_SetTextureScaleMode(gpu.texture, mode);
    gpu.sampling = mode;
    if (!rebind_) rebind_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const uint8_t pixel[4] = {0, 0, 0, 0};
    if (rebind_) SDL_UpdateTexture(rebind_, nullptr, pixel, 4);  // an update forgets the bound texture
}

void SdlRenderer::clear() {
    stats_ = {};
    last_texture_ = nullptr;
    clear_pending_ = true;  // carried out by the first draw, unless a picture covers the whole output
}

void SdlRenderer::clearNow() const {
    clear_pending_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    ++stats_.draws;
    stats_.pixels += static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
}

void SdlRenderer::count(const SDL_FRect& bounds, const void* texture, bool blended) {
    ++stats_.draws;
    if (texture && texture != last_texture_) ++stats_.texture_switches;
    if (texture) last_texture_ = texture;
    const SDL_Rect& clip = clips_.empty() ? SDL_Rect{0, 0, 0, 0} : clips_.back();
    float x0 = std::max(bounds.x, static_cast<float>(clip.x)), y0 = std::max(bounds.y, static_cast<float>(clip.y));
    float x1 = std::min(bounds.x + bounds.w, static_cast<float>(clip.x + clip.w));
    float y1 = std::min(bounds.y + bounds.h, static_cast<float>(clip.y + clip.h));
    if (x1 <= x0 || y1 <= y0) return;
    auto area = static_cast<uint64_t>(std::lround((x1 - x0) * (y1 - y0)));
    stats_.pixels += area;
    if (blended) stats_.blended_pixels += area;
    if (only_clear_) notePainted({x0, y0, x1 - x0, y1 - y0});
}

void SdlRenderer::notePainted(const SDL_FRect& bounds) {
    // every pixel the bounds touch, a pixel more for filtering and rounding
    const int x0 = static_cast<int>(std::floor(bounds.x)) - 1, y0 = static_cast<int>(std::floor(bounds.y)) - 1;
    const int x1 = static_cast<int>(std::ceil(bounds.x + bounds.w)) + 1;
    const int y1 = static_cast<int>(std::ceil(bounds.y + bounds.h)) + 1;
    SDL_Rect box{x0, y0, x1 - x0, y1 - y0};
    // overlapping boxes become one, so a layer drawn over each box touches no pixel twice
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = painted_.begin(); it != painted_.end(); ++it) {
            if (!SDL_HasIntersection(&*it, &box)) continue;
            SDL_UnionRect(&*it, &box, &box);
            painted_.erase(it);
            merged = true;
            break;
        }
    }
    painted_.push_back(box);
    constexpr size_t kMostBoxes = 8;  // beyond that one box around them all: a busy screen gains nothing
    if (painted_.size() <= kMostBoxes) return;
    for (const SDL_Rect& other : painted_) SDL_UnionRect(&other, &box, &box);
    painted_.assign(1, box);
}

bool SdlRenderer::blackOverClear(const GpuTexture& gpu, Color4B tint, const Placement& p) const {
    // tinted, a channel is the picture's times the tint's: 0 when either is
    auto dark = [](uint8_t picture, uint8_t by) { return picture == 0 || by == 0; };
    return only_clear_ && oneColour(gpu) && p.kind == Placement::Kind::Upright && dark(gpu.colour.r, tint.r) &&
           dark(gpu.colour.g, tint.g) && dark(gpu.colour.b, tint.b);
}

void SdlRenderer::drawOverPainted(GpuTexture& gpu, const SDL_Rect& src, const SDL_FRect& dst, bool blended) {
    // an upright quad lies on whole pixels: the pieces cover exactly its pixels inside the boxes
    const SDL_Rect whole{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                         static_cast<int>(dst.h)};
    const std::vector<SDL_Rect> boxes = painted_;  // count() below notes the pieces, which lie inside them
    for (const SDL_Rect& box : boxes) {
        SDL_Rect piece;
        if (!SDL_IntersectRect(&whole, &box, &piece)) continue;
        const SDL_FRect to{static_cast<float>(piece.x), static_cast<float>(piece.y), static_cast<float>(piece.w),
                           static_cast<float>(piece.h)};
        SDL_RenderCopyF(renderer_, gpu.texture, &src, &to);  // any part of a one-colour picture is that colour
        count(to, gpu.texture, blended);
    }
}

void SdlRenderer::draw(const DrawList& list) {
    ++frame_;
    clips_.clear();
    clips_.push_back({static_cast<int>(std::lround(letterbox_.x)), static_cast<int>(std::lround(letterbox_.y)),
                      static_cast<int>(std::lround(letterbox_.width)),
                      static_cast<int>(std::lround(letterbox_.height))});
    // What an opaque picture over the whole letterbox (a screen's background) hides is not drawn,
    // nor is the clear under it when there are no bars to paint black.
    const auto& commands = list.commands();
    finishStripsDrawnIn(commands);
    size_t first = lastCover(commands);
    if (first == commands.size()) {
        first = 0;
    } else {
        for (size_t i = 0; i < first; ++i) {
            if (commands[i].kind != DrawCommand::Kind::Quad) continue;
            ++stats_.skipped;
            // uploaded as if drawn, ready when it shows, unless no screen shows it next
            if (commands[i].texture && !commands[i].texture->standby()) upload(*commands[i].texture);
        }
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        const SDL_Rect& box = clips_.front();
        if (box.x == 0 && box.y == 0 && box.w == w && box.h == h) clear_pending_ = false;
    }
    // what an earlier draw or frame left is not known; after the clear, black is everywhere
    only_clear_ = clear_pending_;
    painted_.clear();
    if (clear_pending_) clearNow();
    applyClip();
    for (size_t i = first; i < commands.size(); ++i) {
        const DrawCommand& command = commands[i];
        switch (command.kind) {
        case DrawCommand::Kind::Quad:
            if (clips_.back().w > 0 && clips_.back().h > 0) drawQuad(command);
            break;
        case DrawCommand::Kind::PushClip:
            pushClip(command.clip);
            break;
        case DrawCommand::Kind::PopClip:
            popClip();
            break;
        case DrawCommand::Kind::TextField:
            if (clips_.back().w > 0 && clips_.back().h > 0) drawTextField(command);
            break;
        }
    }
    only_clear_ = false;
    dropUnusedText();
}

// A picture whose columns (or rows) are all the same goes to the driver as one column (or row)
// and is drawn stretched across: the scores' 400 x 2400 bands cost 9.6 kB instead of 3.8 MB, a
// one-colour veil one pixel. Every sample, smooth or crisp, reads the same colours: along the
// repeated direction they are equal, the driver clamps at the edges, and the other direction
// keeps the picture's coordinates.
SdlRenderer::Extent SdlRenderer::storedSize(const Texture& texture) const {
    const int width = texture.width(), height = texture.height();
    if (!narrow_uploads_) return {width, height};
    const std::vector<uint8_t>& rgba = texture.pixels();
    return {columnsRepeat(rgba, width, height) ? 1 : width, rowsRepeat(rgba, width, height) ? 1 : height};
}

SDL_Rect SdlRenderer::storedPart(const GpuTexture& gpu, SDL_Rect part) {
    if (gpu.stored_width != gpu.width) part.x = 0, part.w = 1;
    if (gpu.stored_height != gpu.height) part.y = 0, part.h = 1;
    return part;
}

// A driver texture of `stored` pixels for `texture`, known to the renderer, its pixels still to send.
std::shared_ptr<GpuTexture> SdlRenderer::createTexture(Texture& texture, Extent stored) {
    SDL_Texture* created =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, stored.width, stored.height);
    if (!created) {
        log("sdl: cannot create a %dx%d texture for '%s': %s", texture.width(), texture.height(),
            texture.name().c_str(), SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(created, SDL_BLENDMODE_BLEND);
    auto gpu = std::make_shared<GpuTexture>();
    gpu->texture = created;
    gpu->owner = token_;
    gpu->width = texture.width();
    gpu->height = texture.height();
    gpu->stored_width = stored.width;
    gpu->stored_height = stored.height;
    gpu->screen_sized =
        gpu->width == static_cast<int>(design_.width) && gpu->height == static_cast<int>(design_.height);
    gpu->restorable = texture.fromFile();
    uploads_.erase(std::remove_if(uploads_.begin(), uploads_.end(), [](auto& w) { return w.expired(); }),
                   uploads_.end());
    uploads_.push_back(gpu);
    texture.backend_handle = gpu;
    return gpu;
}

bool SdlRenderer::holds(const Texture& texture) const {
    auto gpu = std::static_pointer_cast<GpuTexture>(texture.backend_handle);
    // one let go of and coming back keeps its old version: its strips going up are not held yet
    return gpu && gpu->texture && gpu->owner.lock() == token_ && texture.backend_version == texture.version() &&
           strips_.gpu != gpu;
}

SDL_Texture* SdlRenderer::upload(Texture& texture) { return upload(texture, nullptr); }

SDL_Texture* SdlRenderer::upload(Texture& texture, const Extent* known) {
    if (strips_.texture.get() == &texture) finishStrips();  // drawn before its last strip was in
    auto gpu = std::static_pointer_cast<GpuTexture>(texture.backend_handle);
    bool ours = gpu && gpu->texture && gpu->owner.lock() == token_;
    if (ours && texture.backend_version == texture.version()) return gpu->texture;
    if (texture.empty()) return nullptr;

    // A texture's pixels never change: one this renderer already holds only changes its sampling.
    bool held = ours && gpu->width == texture.width() && gpu->height == texture.height();
    if (!held && texture.pixelsDropped() && !texture.restorePixels()) return nullptr;
    if (!held) {
        gpu = createTexture(texture, known ? *known : storedSize(texture));
        if (!gpu) return nullptr;
        if (oneColour(*gpu))
            gpu->colour = {texture.pixels()[0], texture.pixels()[1], texture.pixels()[2], texture.pixels()[3]};
        // one column is read at the picture's pitch: the first pixel of every row
        SDL_UpdateTexture(gpu->texture, nullptr, texture.pixels().data(), texture.width() * 4);
        gpu->opaque = allOpaque(texture.pixels());
        uploaded_pixels_ += storedBytes(*gpu) / 4;
        texture.dropPixels();  // the copy drawn is this renderer's
    }
    gpu->nearest = texture.nearest();
    applySampling(*gpu);
    texture.backend_version = texture.version();
    ++upload_count_;
    return gpu->texture;
}

uint64_t SdlRenderer::uploadAhead(const std::shared_ptr<Texture>& texture, uint64_t budget) {
    if (strips_.texture) {
        const uint64_t pitch = static_cast<uint64_t>(strips_.texture->width()) * 4;
        sendStrip(static_cast<int>(std::max<uint64_t>(1, budget / pitch)));
        return budget;  // a shorter last strip lets the decoded pixels go, which costs about as much
    }
    if (holds(*texture) || texture->empty()) return 0;
    const uint64_t bytes = static_cast<uint64_t>(texture->width()) * static_cast<uint64_t>(texture->height()) * 4;
    auto gpu = std::static_pointer_cast<GpuTexture>(texture->backend_handle);
    const bool ours = gpu && gpu->texture && gpu->owner.lock() == token_;
    // a small one, and one held here whose sampling alone changed, at once
    if (bytes <= budget || ours) {
        upload(*texture);
        return std::min(bytes, budget);
    }
    if (texture->pixelsDropped() && !texture->restorePixels()) return 0;
    const Extent stored = storedSize(*texture);
    if (stored.width != texture->width() || stored.height != texture->height()) {  // one row, column or pixel
        upload(*texture, &stored);  // looking for repeats reads every pixel: once is enough
        return budget;  // reading and freeing the whole picture costs about what a strip does
    }
    gpu = createTexture(*texture, stored);  // not held yet: its version is set by the last strip
    if (!gpu) return budget;
    strips_ = {texture, gpu, 0, true, {}};
    // A picture the game decoded itself is not packed yet, and packing a screen's picture takes
    // milliseconds: a worker does it while the strips go up (they only read the pixels, too).
    if (texture->fromFile() && texture->packedBytes() == 0)
        strips_.packing = std::async(std::launch::async, [picture = texture.get()] { picture->packPixels(); });
    return budget;  // creating it is this call's work
}

void SdlRenderer::sendStrip(int rows) {
    Texture& texture = *strips_.texture;
    const int pitch = texture.width() * 4;
    const int first = strips_.next_row;
    rows = std::min(rows, texture.height() - first);
    const SDL_Rect rect{0, first, texture.width(), rows};
    const uint8_t* start = texture.pixels().data() + static_cast<size_t>(first) * static_cast<size_t>(pitch);
    SDL_UpdateTexture(strips_.gpu->texture, &rect, start, pitch);
    strips_.opaque = strips_.opaque && allOpaque(start, static_cast<size_t>(rows) * static_cast<size_t>(pitch));
    uploaded_pixels_ += static_cast<uint64_t>(texture.width()) * static_cast<uint64_t>(rows);
    strips_.next_row = first + rows;
    if (strips_.next_row < texture.height()) return;
    // all in: held from now on, as upload() would have left it
    GpuTexture& gpu = *strips_.gpu;
    gpu.opaque = strips_.opaque;
    gpu.nearest = texture.nearest();
    applySampling(gpu);
    texture.backend_version = texture.version();
    if (strips_.packing.valid()) strips_.packing.get();
    texture.dropPixels();
    ++upload_count_;
    strips_ = {};
}

void SdlRenderer::finishStrips() {
    if (strips_.texture) sendStrip(strips_.texture->height());
}

void SdlRenderer::finishStripsDrawnIn(const std::vector<DrawCommand>& commands) {
    if (!strips_.texture) return;
    for (const DrawCommand& c : commands) {
        if (c.texture == strips_.texture.get()) {
            finishStrips();  // before lastCover() asks whether it is opaque
            return;
        }
    }
}

bool SdlRenderer::evicted(const Texture& texture) const {
    auto gpu = std::static_pointer_cast<GpuTexture>(texture.backend_handle);
    return gpu && gpu->evicted && gpu->owner.lock() == token_;
}

size_t SdlRenderer::evictIdle(uint64_t idle_frames, uint64_t min_bytes) {
    size_t evicted = 0;
    for (auto& weak : uploads_) {
        auto gpu = weak.lock();
        if (!gpu || !gpu->texture || !gpu->restorable || gpu->drawn == 0 || frame_ - gpu->drawn <= idle_frames)
            continue;
        if (storedBytes(*gpu) < min_bytes) continue;
        SDL_DestroyTexture(gpu->texture);
        gpu->texture = nullptr;
        gpu->evicted = true;
        ++evicted;
    }
    return evicted;
}

bool SdlRenderer::rest(const Texture& texture) {
    auto gpu = std::static_pointer_cast<GpuTexture>(texture.backend_handle);
    if (!gpu || gpu->owner.lock() != token_ || !gpu->restorable || (gpu->drawn != 0 && gpu->drawn == frame_))
        return false;
    gpu->evicted = false;
    if (!gpu->texture) return false;
    if (strips_.gpu == gpu) {  // put on standby while its strips went up: they stop, it comes back whole
        if (strips_.packing.valid()) strips_.packing.get();
        strips_ = {};
    }
    SDL_DestroyTexture(gpu->texture);
    gpu->texture = nullptr;
    return true;
}

size_t SdlRenderer::heldTextures() const {
    // a picture let go of (idle or on standby) is not held, though the renderer still knows it
    return static_cast<size_t>(std::count_if(uploads_.begin(), uploads_.end(), [](const auto& weak) {
        auto gpu = weak.lock();
        return gpu && gpu->texture;
    }));
}

uint64_t SdlRenderer::heldBytes() const {
    uint64_t bytes = 0;
    for (const auto& weak : uploads_)
        if (auto gpu = weak.lock(); gpu && gpu->texture) bytes += storedBytes(*gpu);
    return bytes;
}

uint64_t SdlRenderer::heldBytes(const Texture& texture) const {
    auto gpu = std::static_pointer_cast<GpuTexture>(texture.backend_handle);
    if (!gpu || !gpu->texture || gpu->owner.lock() != token_) return 0;
    return storedBytes(*gpu);
}

void SdlRenderer::warmUp() {
    if (clear_pending_) clearNow();
    const uint8_t pixels[2 * 2 * 4] = {255, 255, 255, 255, 255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0};
    SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 2, 2);
    if (!texture) return;
    SDL_UpdateTexture(texture, nullptr, pixels, 2 * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_FRect dst{0, 0, 1, 1};
    const SDL_Vertex vertices[3] = {{{0, 0}, {255, 128, 64, 200}, {0, 0}},
                                    {{1, 0}, {255, 128, 64, 200}, {1, 0}},
                                    {{0, 1}, {255, 128, 64, 200}, {0, 1}}};
    for (SDL_ScaleMode mode : {SDL_ScaleModeLinear, SDL_ScaleModeNearest}) {
        SDL_SetTextureScaleMode(texture, mode);
        for (Uint8 tint : {255, 100}) {
            SDL_SetTextureColorMod(texture, 255, tint, tint);
            SDL_SetTextureAlphaMod(texture, tint);
            SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
            SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, 30, nullptr, SDL_FLIP_VERTICAL);
        }
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_RenderGeometry(renderer_, texture, vertices, 3, nullptr, 0);
        // opaque pictures are drawn without blending: another pixel program
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
        SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, 30, nullptr, SDL_FLIP_VERTICAL);
        SDL_RenderGeometry(renderer_, texture, vertices, 3, nullptr, 0);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 128);
    SDL_RenderFillRectF(renderer_, &dst);
    SDL_RenderFlush(renderer_);  // carried out now, while the texture still exists
    SDL_DestroyTexture(texture);
}

SdlRenderer::Placement SdlRenderer::place(const DrawCommand& command) const {
    Placement p;
    const Affine& t = command.transform;
    const float w = command.src.width, h = command.src.height;
    const float sx = std::hypot(t.a, t.b), sy = std::hypot(t.c, t.d);
    if (w <= 0 || h <= 0 || sx == 0 || sy == 0) return p;
    if (std::fabs(t.a * t.c + t.b * t.d) > 1e-4f * sx * sy) {
        p.kind = Placement::Kind::Skewed;
        return p;
    }
    // Rotation (and a mirror, if any) without skew: one rotated copy about the quad's centre.
    SDL_FPoint centre = toOutput(t.apply({w / 2, h / 2}));
    const float dw = w * sx * scale_, dh = h * sy * scale_;
    p.dst = {centre.x - dw / 2, centre.y - dh / 2, dw, dh};
    p.src = {static_cast<int>(std::lround(command.src.x)), static_cast<int>(std::lround(command.src.y)),
             static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
    // Design space is y-up: its counter-clockwise angle is SDL's clockwise one negated.
    p.angle = -std::atan2(t.b, t.a) * kDegreesPerRadian;
    p.flip = (t.a * t.d - t.b * t.c) < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    p.kind = p.angle == 0 && p.flip == SDL_FLIP_NONE ? Placement::Kind::Upright : Placement::Kind::Turned;
    if (p.kind == Placement::Kind::Upright) {
        // Upright quads land on whole pixels: at half-pixel positions (odd sizes centred on whole
        // units) nearest sampling would drop or double a row of the picture, depending on the GPU.
        const SDL_FRect& d = p.dst;
        float x0 = std::floor(d.x + 0.5f), y0 = std::floor(d.y + 0.5f);
        p.dst = {x0, y0, std::floor(d.x + d.w + 0.5f) - x0, std::floor(d.y + d.h + 0.5f) - y0};
    }
    // A turned quad stays inside the circle through its corners (a pixel more for rounding).
    const float reach = p.kind == Placement::Kind::Upright ? 0 : std::hypot(dw, dh) / 2 - std::min(dw, dh) / 2 + 1;
    p.bounds = {p.dst.x - reach, p.dst.y - reach, p.dst.w + 2 * reach, p.dst.h + 2 * reach};
    return p;
}

size_t SdlRenderer::lastCover(const std::vector<DrawCommand>& commands) const {
    const SDL_Rect& box = clips_.front();  // the letterbox, where everything is drawn
    size_t found = commands.size();
    int depth = 0;  // clips pushed: a picture inside one covers only the clip
    for (size_t i = 0; i < commands.size(); ++i) {
        const DrawCommand& c = commands[i];
        if (c.kind == DrawCommand::Kind::PushClip) ++depth;
        if (c.kind == DrawCommand::Kind::PopClip && depth > 0) --depth;
        if (c.kind != DrawCommand::Kind::Quad || depth > 0 || !c.texture || c.color.a != 255) continue;
        if (!holds(*c.texture)) continue;  // its opacity is known once it is uploaded
        auto gpu = std::static_pointer_cast<GpuTexture>(c.texture->backend_handle);
        if (!gpu->opaque) continue;
        Placement p = place(c);
        if (p.kind == Placement::Kind::Upright && p.dst.x <= box.x && p.dst.y <= box.y &&
            p.dst.x + p.dst.w >= box.x + box.w && p.dst.y + p.dst.h >= box.y + box.h)
            found = i;
    }
    return found;
}

void SdlRenderer::drawQuad(const DrawCommand& command) {
    if (!command.texture) return;
    if (command.color.a == 0) {
        ++stats_.skipped;
        return;
    }
    if (!upload(*command.texture)) return;
    auto& gpu = *std::static_pointer_cast<GpuTexture>(command.texture->backend_handle);
    gpu.drawn = frame_;

    const Placement p = place(command);
    if (p.kind == Placement::Kind::None) return;
    if (p.kind == Placement::Kind::Skewed) {
        drawGeometry(command, gpu);
        return;
    }
    const bool upright = p.kind == Placement::Kind::Upright;
    const SDL_FRect& dst = p.dst;
    const SDL_Rect src = storedPart(gpu, p.src);
    if (dst.w <= 0 || dst.h <= 0 || !touches(p.bounds, clips_.back())) {
        ++stats_.skipped;  // a star shrunk below a pixel, a sprite parked off the screen
        return;
    }
    if (gpu.screen_sized && !gpu.drawn_scaled && (!upright || dst.w != p.src.w || dst.h != p.src.h)) {
        gpu.drawn_scaled = true;
        applySampling(gpu);
    }
    setModulation(gpu, command.color);
    const bool blended = setBlending(gpu, command.color.a);
    if (blackOverClear(gpu, command.color, p)) {
        drawOverPainted(gpu, src, dst, blended);
        return;
    }
    if (upright)
        SDL_RenderCopyF(renderer_, gpu.texture, &src, &dst);
    else
        SDL_RenderCopyExF(renderer_, gpu.texture, &src, &dst, p.angle, nullptr, p.flip);
    count(dst, gpu.texture, blended);
    if (!upright && only_clear_) notePainted(p.bounds);  // turned, its corners reach past dst
}

void SdlRenderer::drawGeometry(const DrawCommand& command, GpuTexture& gpu) {
    const Affine& t = command.transform;
    const Rect& s = command.src;
    const float tw = static_cast<float>(gpu.width), th = static_cast<float>(gpu.height);
    const SDL_Color color{command.color.r, command.color.g, command.color.b, command.color.a};
    // Local (0, 0) is the region's bottom-left corner, i.e. the image's row src.y + height.
    const Vec2f local[4] = {{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}};
    const SDL_FPoint uv[4] = {{s.x / tw, (s.y + s.height) / th},
                              {(s.x + s.width) / tw, (s.y + s.height) / th},
                              {(s.x + s.width) / tw, s.y / th},
                              {s.x / tw, s.y / th}};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = {toOutput(t.apply(local[i])), color, uv[i]};
    float x0 = vertices[0].position.x, x1 = x0, y0 = vertices[0].position.y, y1 = y0;
    for (const SDL_Vertex& v : vertices) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    const SDL_FRect bounds{x0, y0, x1 - x0, y1 - y0};
    if (!touches({x0 - 1, y0 - 1, bounds.w + 2, bounds.h + 2}, clips_.back())) {
        ++stats_.skipped;
        return;
    }
    if (gpu.screen_sized && !gpu.drawn_scaled) {
        gpu.drawn_scaled = true;
        applySampling(gpu);
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    setModulation(gpu, {255, 255, 255, 255});  // the vertices carry the tint
    const bool blended = setBlending(gpu, command.color.a);
    SDL_RenderGeometry(renderer_, gpu.texture, vertices, 4, indices, 6);
    count(bounds, gpu.texture, blended);
}

void SdlRenderer::pushClip(Rect r) {
    SDL_FPoint top_left = toOutput({r.x, r.y + r.height});
    SDL_FPoint bottom_right = toOutput({r.x + r.width, r.y});
    int x0 = static_cast<int>(std::lround(top_left.x)), y0 = static_cast<int>(std::lround(top_left.y));
    int x1 = static_cast<int>(std::lround(bottom_right.x)), y1 = static_cast<int>(std::lround(bottom_right.y));
    SDL_Rect rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    clips_.push_back(intersect(clips_.back(), rect));
    applyClip();
}

void SdlRenderer::popClip() {
    if (clips_.size() > 1) clips_.pop_back();  // the letterbox itself is never popped
    applyClip();
}

void SdlRenderer::applyClip() { SDL_RenderSetClipRect(renderer_, &clips_.back()); }

void SdlRenderer::drawTextField(const DrawCommand& command) {
    const TextField* field = command.field;
    if (!field) return;
    const Affine& t = command.transform;
    Size size = field->getContentSize();
    SDL_FPoint centre = toOutput(t.apply({size.width / 2, size.height / 2}));
    const float pixel_size = field->getFontSize() * std::hypot(t.c, t.d) * scale_;
    const bool empty = field->getString().empty();
    Color4B color = empty ? field->getPlaceHolderColor() : field->getTextColor();
    color.a = static_cast<uint8_t>(color.a * command.color.a / 255);
    const std::string& text = empty ? field->getPlaceHolder() : field->getString();
    float width = text.empty() ? 0 : drawText(field->getFontName(), pixel_size, text, color, centre);

    // The caret blinks twice a second, counted in frames so screenshots are repeatable.
    if (field->hasFocus() && (Director::instance().frames() / 15) % 2 == 0) {
        float x = empty ? centre.x : centre.x + width / 2 + 1;
        SDL_FRect caret{x, centre.y - pixel_size / 2, std::max(1.0f, 2 * scale_), pixel_size};
        Color4B c = field->getTextColor();
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, static_cast<uint8_t>(c.a * command.color.a / 255));
        SDL_RenderFillRectF(renderer_, &caret);
        count(caret, nullptr, true);
    }
}

void SdlRenderer::drawBanner(const std::string& font_file) {
    if (clear_pending_) clearNow();
    const float height = 60;
    SDL_FPoint top_left = toOutput({0, height});
    SDL_FRect box{top_left.x, top_left.y, design_.width * scale_, height * scale_};
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 40, 40, 48, 235);
    SDL_RenderFillRectF(renderer_, &box);
    SDL_SetRenderDrawColor(renderer_, 200, 170, 60, 255);
    SDL_RenderDrawRectF(renderer_, &box);
    drawText(font_file, 12 * scale_, "ADVERTISEMENT", {200, 170, 60, 255}, toOutput({design_.width / 2, height / 2}));
}

float SdlRenderer::drawText(const std::string& font_file, float pixel_size, const std::string& text, Color4B color,
                            SDL_FPoint centre) {
    int pixels = std::max(1, static_cast<int>(std::lround(pixel_size)));
    TTF_Font* f = font(font_file, pixels);
    if (!f) return 0;
    TextKey key{font_file, pixels, text,
                uint32_t(color.r) << 24 | uint32_t(color.g) << 16 | uint32_t(color.b) << 8 | color.a};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextImage image;
        if (SDL_Surface* surface = ttf_->RenderUTF8_Blended(f, text.c_str(), {color.r, color.g, color.b, color.a})) {
            image.texture = SDL_CreateTextureFromSurface(renderer_, surface);
            image.width = surface->w;
            image.height = surface->h;
            SDL_FreeSurface(surface);
        }
        it = texts_.emplace(key, image).first;
    }
    TextImage& image = it->second;
    image.used = frame_;
    if (!image.texture) return 0;
    SDL_FRect dst{centre.x - image.width / 2.0f, centre.y - image.height / 2.0f, static_cast<float>(image.width),
                  static_cast<float>(image.height)};
    SDL_RenderCopyF(renderer_, image.texture, nullptr, &dst);
    count(dst, image.texture, true);
    return static_cast<float>(image.width);
}

TTF_Font* SdlRenderer::font(const std::string& file, int pixels) {
    if (file.empty() || !text()) return nullptr;
    auto key = std::make_pair(file, pixels);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    std::string path = files().fullPathForFilename(file);
    TTF_Font* f = ttf_->OpenFont(path.c_str(), pixels);
    if (!f) {
        static std::set<std::string> reported;
        if (reported.insert(file).second) log("sdl: cannot open font '%s': %s", path.c_str(), SDL_GetError());
    }
    fonts_[key] = f;
    return f;
}

void SdlRenderer::dropUnusedText() {
    // Texts not drawn for a second are released, so a changing label does not pile up textures.
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (frame_ - it->second.used > 60) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

bool SdlRenderer::readPixels(std::vector<uint8_t>* rgba, int* width, int* height) const {
    if (clear_pending_) clearNow();
    if (SDL_GetRendererOutputSize(renderer_, width, height) != 0) return false;
    rgba->assign(static_cast<size_t>(*width) * *height * 4, 0);
    SDL_RenderSetClipRect(renderer_, nullptr);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba->data(), *width * 4) == 0;
}

}  // namespace engine::sdl
