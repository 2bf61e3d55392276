#pragma once
// The kit's diff view: a read-only painted list of the rows of parsed file patches, unified (one
// side per row) or split (old beside new), with line numbers and added / removed colours.

#include <vector>

#include <QAbstractScrollArea>

#include "kelto-text/diff_model.hpp"

namespace kelto {

class DiffView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit DiffView(QWidget* parent = nullptr);

    // Keeps the scroll position: setting the same content again changes nothing.
    void set_patches(std::vector<FilePatch> patches);
    const std::vector<FilePatch>& patches() const { return patches_; }

    bool unified() const { return unified_; }
    void set_unified(bool unified);

    const std::vector<DiffRow>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void rebuild_rows();
    void update_scrollbars();
    void paint_cell(QPainter& painter, QRect area, const std::optional<DiffCell>& cell, const QColor& background,
                    const QColor& text, char prefix) const;

    std::vector<FilePatch> patches_;
    std::vector<DiffRow> rows_;
    bool unified_ = true;
    int row_height_ = 0;
    int char_width_ = 0;
    int widest_text_ = 0;
    int number_width_ = 0;
};

}  // namespace kelto
