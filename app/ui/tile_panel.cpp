#include "app/ui/tile_panel.h"

#include <QResizeEvent>
#include <QTimer>

#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "instrument/method_set_values.h"
#include "platform/number_text.h"

namespace {

using method_set_values::kMethodPosition;
using method_set_values::kTechniquePosition;

}  // namespace

Ttilepanel::Ttilepanel(QWidget* owner) : QWidget(owner) {}

Ttilepanel::~Ttilepanel() { ClearTiles(); }

void Ttilepanel::Bind(Tchannels* channels, const MultiChannel* listView) {
    ClearTiles();
    channels_ = channels;
    listView_ = listView;
}

void Ttilepanel::BuildTiles() {
    ClearTiles();
    if (channels_ == nullptr || listView_ == nullptr) return;
    const bool inches = ProgramDataLibraryState().Inches();
    for (std::int32_t c = 1; c <= channels_->Count(); ++c) {
        if (!listView_->RowChecked(c)) continue;
        TkxResultlist& results = channels_->GetChannel(c).ResultList();
        const std::int32_t before = TileCount();
        AddTile(results, c);
        if (TileCount() == before) break;
        TZtGraph& graph = *tiles_.back().graph;
        Tmethodparameters& method = results.GetCurrentResult().MethodSet;
        graph.CVFlag = SetupTileGraph(graph.Graphattributes(), *results.TileContainer(),
                                      method.Param(kMethodPosition).Working.Index,
                                      method.Param(kTechniquePosition).Working.Index, inches);
        graph.Graphattributes().mlegends.TitleLabel = "Ch " + platform::IntToStr(c);
    }
    LayoutTiles();
}

void Ttilepanel::ClearTiles() {
    // The graphs leave their containers before the containers go.
    tiles_.clear();
    if (channels_ == nullptr) return;
    for (std::int32_t c = 1; c <= channels_->Count(); ++c)
        channels_->GetChannel(c).ResultList().FreeTileContainer();
}

void Ttilepanel::AddTile(TkxResultlist& results, std::int32_t channel) {
    if (TileCount() >= kMaxTiles) return;
    results.CreateTileContainer();
    auto graph = std::make_unique<TZtGraph>(this);
    graph->SetDataContainer(results.TileContainer());
    // A tile draws its whole picture at every poll of a run, its time axis growing. Drawn
    // through its columns' extremes, a long line whose steady part fills the tile's height with
    // the readings' last digits (as once the point limit dropped its start) was walked nearly
    // row by row: 50 ms a tile and poll at a point every 0.2 ms. Thinned as the result graph's.
    graph->ThinLongLines = true;
    // The graph names itself to the shared menu as it opens it, so its commands act on the tile.
    graph->SetPopupMenu(PopupMenu);
    // The handler may rebuild the tiles, which frees the graph whose mouse event is still
    // running: it runs once that event is over.
    graph->onmousedown = [this, channel](Qt::MouseButton button, const MouseShift&, int, int) {
        QTimer::singleShot(0, this, [this, channel, button] {
            if (OnTile) OnTile(channel, button);
        });
    };
    graph->show();
    tiles_.push_back({std::move(graph), channel});
}

std::int32_t Ttilepanel::IndexOfTile(const TZtGraph* graph) const {
    for (std::size_t k = 0; k < tiles_.size(); ++k)
        if (tiles_[k].graph.get() == graph) return static_cast<std::int32_t>(k + 1);
    return -1;
}

TZtGraph* Ttilepanel::ActiveTile() const {
    if (channels_ == nullptr) return nullptr;
    for (const TileEntry& tile : tiles_)
        if (tile.channel == channels_->ActiveIndex()) return tile.graph.get();
    return nullptr;
}

void Ttilepanel::SetActiveLolited(bool on) {
    TZtGraph* tile = ActiveTile();
    if (tile == nullptr) return;
    tile->Graphattributes().mcoloretc.Setlolited(on);
    tile->Refresh();
}

void Ttilepanel::RedrawActiveTile() {
    if (TZtGraph* tile = ActiveTile()) tile->Refresh();
}

void Ttilepanel::ArrangeTiles() { grid_ = ::ArrangeTiles(TileCount(), width(), height()); }

void Ttilepanel::PlaceTile(std::int32_t k) {
    TZtGraph* tile = Tile(k);
    if (tile == nullptr) return;
    const TileRect place = ::PlaceTile(grid_, k);
    tile->setGeometry(place.left, place.top, place.width, place.height);
    tile->Refresh();
}

void Ttilepanel::LayoutTiles() {
    ArrangeTiles();
    for (std::int32_t k = 1; k <= TileCount(); ++k) PlaceTile(k);
}

TZtGraph* Ttilepanel::Tile(std::int32_t k) const {
    if (k < 1 || k > TileCount()) return nullptr;
    return tiles_[static_cast<std::size_t>(k - 1)].graph.get();
}

std::int32_t Ttilepanel::TileChannel(std::int32_t k) const {
    if (k < 1 || k > TileCount()) return 0;
    return tiles_[static_cast<std::size_t>(k - 1)].channel;
}

void Ttilepanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutTiles();
}
