#include "awTiledImagePixelReader.h"

namespace awTiledImage {

PixelReader::PixelReader(const Image* image, const Rect& access) : m_image(image) { setAccessRect(access); }

PixelReader::~PixelReader() = default;

void PixelReader::setAccessRect(const Rect& access)
{
    m_access = access;
    m_nodes.clear();
    m_readers.clear();
    m_background = m_image->backgroundColor();
    // The whole access rectangle gets entries, also where it leaves the image's grid: a filter
    // may read any pixel of it, and there the pixels are the background colour.
    const Rect tiles = access.empty() ? Rect::Empty : Image::pixelSpcToTileSpc(access);
    m_columns = static_cast<std::uint32_t>(tiles.w);
    m_rows = static_cast<std::uint32_t>(tiles.h);
    m_originX = tiles.x * kTileSide;
    m_originY = tiles.y * kTileSide;
    const TileContainer& container = m_image->tileContainer();
    m_nodes.reserve(std::size_t(m_columns) * m_rows);
    for (int j = tiles.y; j < tiles.top(); ++j)
        for (int i = tiles.x; i < tiles.right(); ++i) {
            const TileNode* node = container.getTileNode(Pos(i, j));
            m_nodes.push_back(node);
            if (node)
                m_readers.emplace_back(node);
        }
}

void PixelReader::rememberTile(std::uint32_t column, std::uint32_t row, int pixelSize, TileMemo& memo) const
{
    memo.column = column;
    memo.row = row;
    const TileNode* node = m_nodes[row * m_columns + column];
    const Tile* tile = node ? node->tile() : nullptr;
    memo.data = static_cast<const unsigned char*>(tile ? tile->rawData() : m_background);
    memo.pixelStep = tile && tile->kind() == Tile::Filled ? static_cast<std::uint32_t>(pixelSize) : 0u;
}

} // namespace awTiledImage
