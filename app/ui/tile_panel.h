#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/multi_channel.h"

class MultiChannel;
class QMenu;
class QResizeEvent;
class TZtGraph;
class Tchannels;
class TkxResultlist;

// The multi view's grid of small graphs: one tile per channel whose row of the all-channel
// list is checked, each drawing that channel's results through the result list's private tile
// container. Owns its tile graphs; the channel list and the list view it is bound to outlive
// it (or are unbound first). Created hidden by the main window and freed first at its end.
// GUI thread only.
class Ttilepanel : public QWidget {
    Q_OBJECT

public:
    static constexpr std::int32_t kMaxTiles = kMaxChannelCount;

    explicit Ttilepanel(QWidget* owner = nullptr);
    ~Ttilepanel() override;

    // The channels to show and the list whose rows choose them; none unbinds (the tiles are
    // freed first).
    void Bind(Tchannels* channels, const MultiChannel* listView);
    // The menu a right click on a tile opens, acting on that tile; given to every tile made
    // after it is set. Not owned.
    QMenu* PopupMenu = nullptr;
    // A mouse press on the tile of channel n; skipped while empty.
    std::function<void(std::int32_t channel, Qt::MouseButton button)> OnTile;

    // Frees the tiles and makes one for every checked channel, set up for the technique of
    // its current result and titled "Ch " + n, then lays them out.
    void BuildTiles();
    // Every channel frees its tile container; the tiles are freed.
    void ClearTiles();
    // A tile showing results as channel n's; nothing once 24 tiles exist.
    void AddTile(TkxResultlist& results, std::int32_t channel);
    // The tile number (1-based) of a graph, -1 when it is none of the tiles.
    std::int32_t IndexOfTile(const TZtGraph* graph) const;
    // Low-lights (or not) the tile of the active channel and redraws it; nothing when the
    // active channel has no tile.
    void SetActiveLolited(bool on);
    // Redraws the tile of the active channel.
    void RedrawActiveTile();
    void ArrangeTiles();
    // Tile k (1-based) to its place in the grid.
    void PlaceTile(std::int32_t k);
    void LayoutTiles();

    std::int32_t TileCount() const { return static_cast<std::int32_t>(tiles_.size()); }
    // Tile k (1-based) and the channel it shows.
    TZtGraph* Tile(std::int32_t k) const;
    std::int32_t TileChannel(std::int32_t k) const;
    const TileGrid& Grid() const { return grid_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TileEntry {
        std::unique_ptr<TZtGraph> graph;  // a child of the panel, freed before it
        std::int32_t channel;
    };
    TZtGraph* ActiveTile() const;

    std::vector<TileEntry> tiles_;
    Tchannels* channels_ = nullptr;           // not owned
    const MultiChannel* listView_ = nullptr;  // not owned
    TileGrid grid_;
};
