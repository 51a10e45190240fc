#pragma once
// Draws a frame's DrawList with an SDL_Renderer into the letterbox of the output: textures
// uploaded once per version, tint and alpha through texture modulation (set only when they
// change), axis-aligned and rotated quads as copies, skewed ones as geometry, nested clips,
// text fields through SDL2_ttf (opened when the first text is drawn). Opaque pictures at full
// alpha are drawn without blending, a screen's picture drawn pixel for pixel is sampled without
// filtering (the same pixels, cheaper), and quads that cover no pixel of the clip are not sent;
// a black veil is drawn only over what the frame painted before it (over the clear it changes
// nothing). Pictures uploaded ahead of their first show can go up in strips over several frames.
#include <SDL.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Math.h"
#include "engine/Renderer.h"
#include "engine/sdl/TtfLibrary.h"

namespace engine::sdl {

struct GpuTexture;

class SdlRenderer : public Renderer {
public:
    // What the last frame asked of the rasteriser, for the frame-time tool: a software GL driver
    // pays for every pixel a draw covers, so these are what a frame's present costs.
    struct FrameStats {
        uint64_t draws = 0;  // copies, geometry, fills and texts sent
        uint64_t pixels = 0;  // output pixels they cover (inside the clip)
        uint64_t blended_pixels = 0;  // of those, drawn with blending
        uint64_t texture_switches = 0;  // a draw with another texture than the draw before
        uint64_t skipped = 0;  // quads not sent: fully transparent or outside the clip
    };
    explicit SdlRenderer(SDL_Renderer* renderer);  // does not take ownership
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Where the design area lands, in output pixels (top-left origin). Drawing is clipped to it.
    void setLetterbox(Rect output_rect, Size design);
    Rect letterbox() const { return letterbox_; }

    // Whole output black, bars included: carried out by the next draw (which leaves it out when
    // an opaque picture covers the whole output), banner, warm-up or read of the pixels.
    void clear() override;
    void draw(const DrawList& list) override;
    // The host program's advertisement placeholder along the bottom of the design area.
    void drawBanner(const std::string& font_file);

    // Draws one pixel in every way the game draws (plain, rotated, as geometry; smooth and nearest
    // sampling; tinted; blended and not), so that a driver which builds its pixel programs on first use (Mesa's
    // software GL takes tens of milliseconds for each) builds them now, not in the first frame of
    // play. The next clear() paints over it. The platform runs it once the first frame is shown.
    void warmUp();

    // Uploads `texture` unless this renderer already holds its current version.
    SDL_Texture* upload(Texture& texture);
    // On by default: pictures whose columns or rows repeat are uploaded as one column or row.
    // Off, every picture is uploaded whole (to compare the pixels of both ways).
    void setNarrowUploads(bool on) { narrow_uploads_ = on; }
    bool holds(const Texture& texture) const;  // its current version, uploaded here
    // Uploads a picture no frame has drawn yet, paced for the frames of a menu: sends at most
    // about `budget` bytes of its pixels and returns the bytes spent. One larger than the budget
    // goes up over several calls: its texture is created in a call of its own (the driver fills
    // a new texture's memory, which costs about as much as sending it), then its rows in strips.
    // It is held once its last strip is in; drawn before that, the rest is sent at once. One
    // picture at a time goes in strips: whichever is asked for meanwhile, the next strip of that
    // one is sent (so one the cache has let go of meanwhile is not left half sent).
    uint64_t uploadAhead(const std::shared_ptr<Texture>& texture, uint64_t budget);
    uint64_t uploadCount() const { return upload_count_; }  // a sampling change counts, too
    uint64_t uploadedPixels() const { return uploaded_pixels_; }  // sent by all uploads
    const FrameStats& lastFrame() const { return stats_; }  // since the last clear()
    // Lets go of the pictures drawn before but not in the last `idle_frames` frames, of at least
    // `min_bytes`, whose pixels can be had again (those from files; see Texture::dropPixels): a
    // screen left behind gives its driver memory back, and should it come back it is uploaded
    // again from its packed pixels. Pictures never drawn (uploaded ahead for their first show)
    // are kept. Returns how many went.
    size_t evictIdle(uint64_t idle_frames, uint64_t min_bytes);
    bool evicted(const Texture& texture) const;  // let go of by evictIdle, not uploaded again since
    // Lets go of a picture's upload because no screen shows it next (Texture::standby), unless
    // it was drawn in the last frame or its pixels cannot be had again. Whether it was let go of
    // already or not, it is no longer counted as evicted: once wanted, it is uploaded ahead.
    bool rest(const Texture& texture);
    // The pictures this renderer holds now and their pixels' bytes (what the driver keeps for them).
    size_t heldTextures() const;
    uint64_t heldBytes() const;
    uint64_t heldBytes(const Texture& texture) const;  // what the driver keeps for this one; 0 if not held

    // Output pixels as RGBA rows, top row first.
    bool readPixels(std::vector<uint8_t>* rgba, int* width, int* height) const override;

private:
    struct TextKey {
        std::string font;
        int pixels;
        std::string text;
        uint32_t color;
        bool operator<(const TextKey& o) const {
            return std::tie(font, pixels, text, color) < std::tie(o.font, o.pixels, o.text, o.color);
        }
    };
    struct TextImage {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        uint64_t used = 0;
    };

    // How a texture is sampled at the present scale, and setting it where it changed.
    SDL_ScaleMode scaleMode(const GpuTexture& gpu) const;
    void applySampling(GpuTexture& gpu);
    // Where a quad lands in output pixels: upright (on whole pixels) or turned about its centre;
    // a skewed one is drawn as geometry instead, a degenerate one not at all.
    struct Placement {
        enum class Kind { None, Upright, Turned, Skewed };
        Kind kind = Kind::None;
        SDL_Rect src{};
        SDL_FRect dst{};
        SDL_FRect bounds{};  // what it can touch, turned or not
        double angle = 0;
        SDL_RendererFlip flip = SDL_FLIP_NONE;
    };
    Placement place(const DrawCommand& command) const;
    // The size a picture is uploaded at, and a part of it in what was uploaded.
    struct Extent {
        int width = 0, height = 0;
    };
    Extent storedSize(const Texture& texture) const;
    static SDL_Rect storedPart(const GpuTexture& gpu, SDL_Rect part);
    std::shared_ptr<GpuTexture> createTexture(Texture& texture, Extent stored);
    // upload() with what goes to the driver known already (storedSize), or found out when null
    SDL_Texture* upload(Texture& texture, const Extent* known);
    // The last quad that paints over the whole letterbox with an opaque picture, outside any
    // clip of the scene (commands.size() when none does).
    size_t lastCover(const std::vector<DrawCommand>& commands) const;
    void clearNow() const;
    // The picture going up in strips (uploadAhead): the next strip of at most `rows` rows, all
    // that is left, and the rest at once when a frame draws it before then.
    void sendStrip(int rows);
    void finishStrips();
    void finishStripsDrawnIn(const std::vector<DrawCommand>& commands);
    void drawQuad(const DrawCommand& command);
    void drawGeometry(const DrawCommand& command, GpuTexture& gpu);
    void pushClip(Rect design_rect);
    void popClip();
    void applyClip();
    void drawTextField(const DrawCommand& command);
    // Centred text at an output-pixel point; returns its width in output pixels (0 when not drawn).
    float drawText(const std::string& font_file, float pixel_size, const std::string& text, Color4B color,
                   SDL_FPoint centre);
    TTF_Font* font(const std::string& file, int pixels);
    // SDL_ttf, loaded and started the first time; null (logged once) when it cannot be.
    const TtfLibrary* text();
    void dropUnusedText();
    // Counts a draw covering `bounds` (output pixels) with `texture` (null for a fill).
    void count(const SDL_FRect& bounds, const void* texture, bool blended);
    // Where this draw has painted since its clear, in disjoint boxes of whole output pixels:
    // elsewhere the output holds the clear's black, on which a black layer (a screen's veil)
    // changes nothing, so such a layer is drawn over those boxes alone.
    void notePainted(const SDL_FRect& bounds);
    bool blackOverClear(const GpuTexture& gpu, Color4B tint, const Placement& p) const;
    void drawOverPainted(GpuTexture& gpu, const SDL_Rect& src, const SDL_FRect& dst, bool blended);
    SDL_FPoint toOutput(Vec2f design) const {
        return {letterbox_.x + design.x * scale_, letterbox_.y + (design_.height - design.y) * scale_};
    }

    SDL_Renderer* renderer_;
    std::shared_ptr<int> token_;  // textures uploaded here hold a weak reference to it
    std::vector<std::weak_ptr<GpuTexture>> uploads_;
    struct Strips {
        std::shared_ptr<Texture> texture;  // null when no picture is going up in strips
        std::shared_ptr<GpuTexture> gpu;
        int next_row = 0;
        bool opaque = true;  // of the rows sent so far
        std::future<void> packing;  // its packed copy (Texture::packPixels) being made, if it had none
    };
    Strips strips_;
    uint64_t upload_count_ = 0;
    uint64_t uploaded_pixels_ = 0;
    Rect letterbox_{0, 0, 480, 800};
    Size design_{480, 800};
    float scale_ = 1;
    bool shrinking_ = false;  // the window is smaller than the design size
    bool unit_scale_ = false;  // one design unit is one output pixel, on whole pixels
    bool narrow_uploads_ = true;
    SDL_Texture* rebind_ = nullptr;  // updated to make SDL forget which texture it has bound
    std::vector<SDL_Rect> clips_;
    std::vector<SDL_Rect> painted_;
    bool only_clear_ = false;  // during a draw that cleared: the output is black outside painted_
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::map<TextKey, TextImage> texts_;
    uint64_t frame_ = 0;
    mutable FrameStats stats_;  // a clear carried out by readPixels counts too
    mutable bool clear_pending_ = false;
    const void* last_texture_ = nullptr;
    const TtfLibrary* ttf_ = nullptr;
    bool ttf_tried_ = false;
};

}  // namespace engine::sdl
