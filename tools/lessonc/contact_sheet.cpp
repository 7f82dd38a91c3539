/*
 * Lays compiled lessons out on one grid and paints each at reduced size. A first pass over the
 * entries finds the largest picture, the highest lesson number and the categories in use, which
 * fix the cell and sheet size. A second pass labels each cell, colours the regions, lays the
 * outline over them and averages the result down. All drawing ends in put, which clips to the
 * sheet.
 */
#include "tools/lessonc/contact_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace lessonc {

namespace {

struct Rgb {
    float r, g, b;
};

// Light, clearly different colours: hues a golden angle apart.
Rgb regionColour(size_t i) {
    // The hue is scaled to 0..6 so its whole part picks the sector and its fraction the blend
    // inside it: i = 0 gives 0.78, so k = 0, f = 0.78 and the colour is about (1, 0.91, 0.58).
    float h = std::fmod(0.13f + 0.618034f * float(i), 1.0f) * 6.0f;
    float s = 0.42f, v = 1.0f;
    int k = int(h);
    float f = h - float(k);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (k % 6) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

void put(eng::Image& img, int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    uint8_t* p = img.row(y) + size_t(x) * 4;
    p[0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255));
    p[1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255));
    p[2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255));
    p[3] = 255;
}

void fillRect(eng::Image& img, int x0, int y0, int w, int h, Rgb c) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) put(img, x, y, c);
}

// 3 x 5 glyphs for the labels, one bit per cell, rows top to bottom.
const std::array<uint16_t, 11> kGlyphs = {
    0x7B6F,  // 0
    0x2C97,  // 1
    0x73E7,  // 2
    0x73CF,  // 3
    0x5BC9,  // 4
    0x79CF,  // 5
    0x79EF,  // 6
    0x7249,  // 7
    0x7BEF,  // 8
    0x7BCF,  // 9
    0x01C0,  // -
};

// Each glyph is read from bit 14 at the top left down to bit 0 at the bottom right, and each set
// bit becomes a px by px square. The advance of 4 cells leaves one blank column; characters
// without a glyph just leave a gap.
void drawText(eng::Image& img, int x, int y, const std::string& text, int px, Rgb c) {
    for (char ch : text) {
        int g = ch == '-' ? 10 : (ch >= '0' && ch <= '9' ? ch - '0' : -1);
        if (g >= 0)
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (kGlyphs[size_t(g)] & (1u << (14 - (row * 3 + col)))) fillRect(img, x + col * px, y + row * px, px, px, c);
        x += 4 * px;
    }
}

}  // namespace

eng::Image renderContactSheet(const std::vector<SheetEntry>& entries, int shrink) {
    shrink = std::max(1, shrink);
    int maxW = 0, maxH = 0, cols = 0;
    std::set<int> categories;
    for (const SheetEntry& e : entries) {
        maxW = std::max(maxW, e.compiled->picture.width);
        maxH = std::max(maxH, e.compiled->picture.height);
        cols = std::max(cols, e.lesson->number);
        categories.insert(e.lesson->category);
    }
    const int gap = 12, label = 24;
    const int cellW = maxW / shrink + gap, cellH = maxH / shrink + gap + label;
    const int rows = int(categories.size());
    eng::Image sheet(std::max(1, cols * cellW + gap), std::max(1, rows * cellH + gap));
    fillRect(sheet, 0, 0, sheet.width, sheet.height, {0.82f, 0.84f, 0.87f});
    const Rgb ink{0.10f, 0.13f, 0.28f};

    for (const SheetEntry& e : entries) {
        const CompiledLesson& c = *e.compiled;
        const int w = c.picture.width, h = c.picture.height;
        // Rows follow the rank among the categories present, so 1 and 3 alone take rows 0 and 1.
        // Columns use the lesson number itself, which must start at 1, so a missing lesson leaves
        // an empty cell.
        int row = int(std::distance(categories.begin(), categories.find(e.lesson->category)));
        int ox = gap + (e.lesson->number - 1) * cellW, oy = gap + row * cellH;
        drawText(sheet, ox, oy + 2, std::to_string(e.lesson->category) + "-" + std::to_string(e.lesson->number), 3,
                 ink);
        int px0 = ox + (maxW - w) / (2 * shrink), py0 = oy + label + (maxH - h) / (2 * shrink);
        // Full-size colour picture first, then a box-filtered shrink of it.
        std::vector<Rgb> full(size_t(w) * size_t(h), Rgb{1, 1, 1});
        for (size_t r = 0; r < c.regions.size(); ++r) {
            Rgb col = regionColour(r);
            for (size_t i = 0; i < full.size(); ++i)
                if (c.regions[r][i]) full[i] = col;
        }
        for (size_t i = 0; i < full.size(); ++i) {
            // Blends towards ink by coverage, so partly covered pixels mix with the region colour
            // beneath: 0 keeps that colour, 1 is pure ink.
            float a = c.outline[i];
            full[i] = {full[i].r + (ink.r - full[i].r) * a, full[i].g + (ink.g - full[i].g) * a,
                       full[i].b + (ink.b - full[i].b) * a};
        }
        // Only whole blocks are averaged; with h = 7 and shrink = 2 the last row is left out, and
        // no read goes past the picture.
        for (int y = 0; y < h / shrink; ++y)
            for (int x = 0; x < w / shrink; ++x) {
                Rgb sum{0, 0, 0};
                for (int dy = 0; dy < shrink; ++dy)
                    for (int dx = 0; dx < shrink; ++dx) {
                        const Rgb& p = full[size_t(y * shrink + dy) * size_t(w) + size_t(x * shrink + dx)];
                        sum.r += p.r;
                        sum.g += p.g;
                        sum.b += p.b;
                    }
                float k = 1.0f / float(shrink * shrink);
                put(sheet, px0 + x, py0 + y, {sum.r * k, sum.g * k, sum.b * k});
            }
    }
    return sheet;
}

}  // namespace lessonc
