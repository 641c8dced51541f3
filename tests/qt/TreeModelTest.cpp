// The tree view model as a Qt item model: checked by Qt's own model tester on the demo
// machine's tree, lazy, one reset per rebuild, sorted siblings, expansion both ways.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTreeView>
#include <QtGlobal>

#include "control/qt/Pictures.h"
#include "control/qt/TreeModel.h"
#include "tests/qt/QtFixtures.h"

namespace ruroviz::qt {
namespace {

using test::DemoTree;

// Collects what QAbstractItemModelTester reports (in Warning mode) while it lives.
class TesterWarnings {
  public:
    // Qt takes a plain function pointer as its handler, so the lambda can capture nothing and
    // collects into a static list. All instances share that list, hence it is cleared here, and
    // only one should be alive at a time.
    TesterWarnings() {
        messages().clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext&, const QString& message) {
                // Warnings and everything graver are kept; debug and info output is not a failure.
                if (type != QtDebugMsg && type != QtInfoMsg) {
                    messages().push_back(message.toStdString());
                }
            });
    }
    ~TesterWarnings() { qInstallMessageHandler(previous_); }
    static std::vector<std::string>& messages() {
        static std::vector<std::string> collected;
        return collected;
    }

  private:
    QtMessageHandler previous_;
};

// Reading a row goes through index(), which makes the model order that parent's children if it has
// not yet done so. Calling this can therefore raise CachedParents().
std::vector<std::string> RowTexts(const TreeModel& model, const QModelIndex& parent) {
    std::vector<std::string> texts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        texts.push_back(model.index(row, 0, parent).data().toString().toStdString());
    }
    return texts;
}

TEST(TreeModel, PassesQtsModelTesterThroughBuildsInsertionsAndSorting) {
    DemoTree demo;
    // Declared before the model, the tester and the view, so it is destroyed after them and also
    // hears what they report while being torn down.
    TesterWarnings warnings;
    TreeModel model(demo.tree);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QTreeView view;
    view.setModel(&model);
    // Makes the view ask for the rows of the whole tree, so the changes that follow meet a model
    // already in full use.
    view.expandAll();

    demo.Build();  // a rebuild: one reset
    // A reset makes the view forget which rows were open, so they are opened again.
    view.expandAll();
    auto& nodes = demo.tree.Nodes();
    nodes.Add("r", Relationship::tvwChild, "Cnew", "added.exe", 2, 2);
    nodes.Add("Cnew", Relationship::tvwChild, std::nullopt, "ProcessID: &H1", 3, 3);
    // The insertions differ in place: at the end of a parent's children, under a node just added,
    // before all siblings, and before the first top-level node.
    nodes.Add("r", Relationship::tvwFirst, "Cfirst", "first.exe", 2, 2);
    nodes.Add(std::nullopt, Relationship::tvwFirst, "top", "Top", 1, 1);
    demo.tree.SetSorted(true);
    view.expandAll();
    // Added while sorting is on, so its row comes from its text and not from its place in the
    // tree.
    nodes.Add("r", Relationship::tvwChild, "Csorted", "aaa.exe", 2, 2);
    demo.tree.SetSorted(false);
    nodes.Clear();

    EXPECT_EQ(TesterWarnings::messages(), std::vector<std::string>{});
}

TEST(TreeModel, RebuildIsOneResetAndRowsComeOnlyAsTheViewAsks) {
    DemoTree demo;
    TreeModel model(demo.tree);
    int resets = 0;
    int insertions = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });

    // DemoTree has already built once, so this replaces a filled tree. The view is told of it by a
    // single reset and not by a signal for each node.
    demo.Build();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(insertions, 0);
    // The build reveals "Device Driver": that orders the top level, nothing below it.
    EXPECT_EQ(model.CachedParents(), 1u);

    // Counting rows orders nothing more; the view asking for the top level has it.
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.CachedParents(), 1u);
    EXPECT_EQ(RowTexts(model, {}), (std::vector<std::string>{"Prozesse", "Device Driver"}));
    EXPECT_EQ(model.CachedParents(), 1u);

    // Expanding "Prozesse" orders its children, not the tree below them.
    const QModelIndex processes = model.IndexOfNode(demo.IndexOf("r"));
    EXPECT_EQ(model.rowCount(processes), static_cast<int>(demo.tree.ChildCount(demo.IndexOf("r"))));
    // The result is not needed: asking for a child is what makes the model order this parent's
    // children, taking the count from 1 to 2.
    model.index(0, 0, processes);
    EXPECT_EQ(model.CachedParents(), 2u);
    // Shows that the small counts above mean something: the tree is far larger than the two
    // parents that were ordered.
    EXPECT_GT(demo.tree.Size(), 100u);
}

TEST(TreeModel, SortedOrdersSiblingsAlphabeticallyIgnoringCase) {
    TreeView tree;
    auto& nodes = tree.Nodes();
    nodes.Add(std::nullopt, std::nullopt, "p", "parent");
    // "A" and "a" are equal when case is ignored, so they show that equal texts keep the order in
    // which they were added.
    for (const char* text : {"b", "A", "c", "a"}) {
        nodes.Add("p", Relationship::tvwChild, std::nullopt, text);
    }
    TreeModel model(tree);
    const QModelIndex parent = model.index(0, 0);
    EXPECT_EQ(RowTexts(model, parent), (std::vector<std::string>{"b", "A", "c", "a"}));

    tree.SetSorted(true);
    // Fetched again, because a plain QModelIndex is not meant to be kept across a change of the
    // model's layout.
    const QModelIndex sortedParent = model.index(0, 0);
    EXPECT_EQ(RowTexts(model, sortedParent), (std::vector<std::string>{"A", "a", "b", "c"}));

    int insertedAt = -1;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int) { insertedAt = first; });
    nodes.Add("p", Relationship::tvwChild, std::nullopt, "B");
    // "B" equals "b" and goes behind it: A, a and b hold rows 0 to 2, so the new row is 3 and c
    // moves to 4.
    EXPECT_EQ(insertedAt, 3);
    EXPECT_EQ(RowTexts(model, sortedParent), (std::vector<std::string>{"A", "a", "b", "B", "c"}));
    // The model's order is a view of the tree's: the nodes keep their insertion order.
    EXPECT_EQ(tree.TextOf(tree.FirstChildIndex(1)), "b");
}

TEST(TreeModel, ExpansionReachesTheViewAndTheUsersExpandingReachesTheTree) {
    DemoTree demo;
    TreeModel model(demo.tree);
    QTreeView view;
    // The connections form a circle from the view through the model and the tree back to the view.
    // It comes to rest because a QTreeView emits nothing when told to take the state a row already
    // has.
    QObject::connect(&view, &QTreeView::expanded,
                     [&](const QModelIndex& index) { model.SetExpanded(index, true); });
    QObject::connect(&view, &QTreeView::collapsed,
                     [&](const QModelIndex& index) { model.SetExpanded(index, false); });
    QObject::connect(
        &model, &TreeModel::TreeExpandedChanged,
        [&](const QModelIndex& index, bool expanded) { view.setExpanded(index, expanded); });
    view.setModel(&model);

    const std::uint32_t processes = demo.IndexOf("r");
    view.expand(model.IndexOfNode(processes));
    EXPECT_TRUE(demo.tree.ExpandedOf(processes));

    // The opposite direction: the change starts in the tree, and the view has to follow it.
    demo.tree.SetExpandedOf(processes, false);
    EXPECT_FALSE(view.isExpanded(model.IndexOfNode(processes)));

    // EnsureVisible on a leaf deep down expands every ancestor in the tree and the view.
    const std::uint32_t leaf = demo.tree.FirstChildIndex(demo.IndexOf("C2A"));
    demo.tree.NodeAt(leaf).EnsureVisible();
    // Parent index 0 means that there is no parent, so the walk ends after the top-level node.
    for (auto at = demo.tree.ParentIndex(leaf); at != 0; at = demo.tree.ParentIndex(at)) {
        EXPECT_TRUE(view.isExpanded(model.IndexOfNode(at))) << demo.tree.TextOf(at);
    }
}

TEST(TreeModel, ShowsTextImageAndSelectedImage) {
    TreeView tree;
    // The literal is split because a hex escape takes in every hex digit that follows, and "be"
    // would become part of it.
    tree.Nodes().Add(std::nullopt, std::nullopt, "u",
                     "\xC3\x9C"
                     "ber",
                     5, 6);  // UTF-8
    // A lone 0xDC before "ber" is not valid UTF-8, so it has to be read as ANSI and give the same
    // word as the first node.
    tree.Nodes().Add(std::nullopt, std::nullopt, "l",
                     "\xDC"
                     "ber",
                     1, 1);  // ANSI
    tree.Nodes().Add(std::nullopt, std::nullopt, "n", "none");
    TreeModel model(tree);

    const QModelIndex utf8 = model.index(0, 0);
    EXPECT_EQ(utf8.data().toString(), QString::fromUtf8("\xC3\x9C"
                                                        "ber"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QString::fromUtf8("\xC3\x9C"
                                                                     "ber"));
    // Equal cache keys mean the same shared pixmap, not merely one that looks alike. The numbers 5
    // and 6 differ so that a mix-up of the two roles would show.
    EXPECT_EQ(utf8.data(Qt::DecorationRole).value<QPixmap>().cacheKey(), Picture(5).cacheKey());
    EXPECT_EQ(utf8.data(TreeModel::SelectedDecorationRole).value<QPixmap>().cacheKey(),
              Picture(6).cacheKey());
    // A node added without a picture gives an invalid value, so the view has no icon to draw.
    EXPECT_FALSE(model.index(2, 0).data(Qt::DecorationRole).isValid());
    // Rows count from 0 and nodes from 1, so the third row is node 3.
    EXPECT_EQ(model.NodeOf(model.index(2, 0)), 3u);
}

}  // namespace
}  // namespace ruroviz::qt
