#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/TreeView.h"

namespace ruroviz {
namespace {

constexpr auto kChild = Relationship::tvwChild;

// A small tree: two roots, a child with two leaves under the first.
void AddSample(TreeView& tree) {
    auto& nodes = tree.Nodes();
    nodes.Add(std::nullopt, std::nullopt, "r", "Prozesse", 1, 1);
    nodes.Add(std::nullopt, std::nullopt, "d", "Device Driver", 1, 1);
    nodes.Add("r", kChild, "C1", "smss.exe", 2, 2);
    nodes.Add("C1", kChild, std::nullopt, "ProcessID: &H8", 3, 3);
    nodes.Add("C1", kChild, std::nullopt, "Type: 32-Bit", 3, 3);
}

std::vector<std::string> ChildTexts(const TreeView& tree, std::uint32_t parent) {
    std::vector<std::string> texts;
    for (auto at = tree.FirstChildIndex(parent); at != 0; at = tree.NextIndex(at)) {
        texts.emplace_back(tree.TextOf(at));
    }
    return texts;
}

class RecordingObserver : public TreeViewObserver {
  public:
    void TreeReset() override { events.push_back("reset"); }
    void NodeAboutToBeAdded(std::uint32_t parent, std::uint32_t row) override {
        events.push_back("about " + std::to_string(parent) + "/" + std::to_string(row));
    }
    void NodeAdded(std::uint32_t index) override {
        events.push_back("added " + std::to_string(index));
    }
    void NodeExpandedChanged(std::uint32_t index) override {
        events.push_back("expanded " + std::to_string(index));
    }
    void EnsureVisibleRequested(std::uint32_t index) override {
        events.push_back("visible " + std::to_string(index));
    }
    void PropertyChanged(TreeProperty property) override {
        events.push_back(std::string(NameOf(property)));
    }
    std::vector<std::string> events;
};

TEST(TreeView, NodesAreNumberedInInsertionOrderAndLinkedToTheirParents) {
    TreeView tree;
    AddSample(tree);
    auto& nodes = tree.Nodes();
    ASSERT_EQ(nodes.Count(), 5);
    EXPECT_EQ(nodes(1).Text(), "Prozesse");
    EXPECT_EQ(nodes(5).Text(), "Type: 32-Bit");
    EXPECT_EQ(nodes(3).Parent()->Key(), "r");
    EXPECT_FALSE(nodes(1).Parent().has_value());
    EXPECT_FALSE(nodes(4).HasKey());
    EXPECT_EQ(nodes(4).Key(), "");
    EXPECT_EQ(nodes(4).Image(), 3);
    EXPECT_EQ(nodes.Find("C1")->Index(), 3u);
    EXPECT_EQ(ChildTexts(tree, 0), (std::vector<std::string>{"Prozesse", "Device Driver"}));
    EXPECT_EQ(ChildTexts(tree, 3), (std::vector<std::string>{"ProcessID: &H8", "Type: 32-Bit"}));
}

TEST(TreeView, FullPathJoinsTheTextsWithTheSeparator) {
    TreeView tree;
    AddSample(tree);
    EXPECT_EQ(tree.Nodes()(4).FullPath(), "Prozesse|smss.exe|ProcessID: &H8");
    tree.SetPathSeparator("@");
    EXPECT_EQ(tree.Nodes()(4).FullPath(), "Prozesse@smss.exe@ProcessID: &H8");
    EXPECT_EQ(tree.Nodes()(1).FullPath(), "Prozesse");
}

TEST(TreeView, FailuresCarryTheirNumberAndAddNothing) {
    TreeView tree;
    AddSample(tree);
    auto& nodes = tree.Nodes();
    const auto number = [&](auto&& call) {
        try {
            call();
        } catch (const TreeError& e) {
            return e.Number();
        }
        return 0;
    };
    EXPECT_EQ(number([&] { nodes.Add("r", kChild, "C1", "again"); }), kErrKeyNotUnique);
    EXPECT_EQ(number([&] { nodes.Add("nope", kChild, "C2", "orphan"); }), kErrElementNotFound);
    EXPECT_EQ(number([&] { nodes(0); }), kErrIndexOutOfBounds);
    EXPECT_EQ(number([&] { nodes(6); }), kErrIndexOutOfBounds);
    EXPECT_EQ(nodes.Count(), 5);
    EXPECT_EQ(tree.ChildCount(1), 1u);
}

TEST(TreeView, RelationshipsPlaceSiblings) {
    TreeView tree;
    auto& nodes = tree.Nodes();
    nodes.Add(std::nullopt, std::nullopt, "p", "parent");
    nodes.Add("p", kChild, "b", "b");
    nodes.Add("b", Relationship::tvwFirst, "a", "a");
    nodes.Add("b", Relationship::tvwNext, "c", "c");
    nodes.Add("a", Relationship::tvwLast, "e", "e");
    nodes.Add("e", Relationship::tvwPrevious, "d", "d");
    nodes.Add(std::nullopt, Relationship::tvwFirst, "first", "first root");
    EXPECT_EQ(ChildTexts(tree, 1), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(ChildTexts(tree, 0), (std::vector<std::string>{"first root", "parent"}));
    EXPECT_EQ(tree.ChildCount(1), 5u);
}

TEST(TreeView, ClearEmptiesTheTreeAndRetiresOldHandles) {
    TreeView tree;
    AddSample(tree);
    const Node old = tree.Nodes()(3);
    tree.Nodes().Clear();
    EXPECT_EQ(tree.Nodes().Count(), 0);
    EXPECT_FALSE(tree.Nodes().Find("C1").has_value());
    EXPECT_THROW((void)old.Text(), TreeError);
    AddSample(tree);  // the same keys are free again
    EXPECT_EQ(tree.Nodes().Find("C1")->Text(), "smss.exe");
}

TEST(TreeView, TextsHandedOutOutliveARebuild) {
    TreeView tree;
    AddSample(tree);
    const Node node = tree.Nodes()(3);
    const auto text = node.Text();  // kept by a host across a refresh
    const auto key = node.Key();
    tree.Nodes().Clear();  // frees the storage the texts were read from
    for (int i = 0; i < 5000; ++i) {
        tree.Nodes().Add(std::nullopt, std::nullopt, std::to_string(i), std::string(40, 'x'));
    }
    EXPECT_EQ(text, "smss.exe");
    EXPECT_EQ(key, "C1");
}

TEST(TreeView, EnsureVisibleExpandsTheAncestors) {
    TreeView tree;
    AddSample(tree);
    RecordingObserver observer;
    tree.AddObserver(&observer);
    EXPECT_TRUE(tree.Nodes()(4).EnsureVisible());
    EXPECT_TRUE(tree.Nodes()(1).Expanded());
    EXPECT_TRUE(tree.Nodes()(3).Expanded());
    EXPECT_FALSE(tree.Nodes()(4).Expanded());
    EXPECT_EQ(observer.events, (std::vector<std::string>{"expanded 3", "expanded 1", "visible 4"}));
    EXPECT_FALSE(tree.Nodes()(4).EnsureVisible());
    tree.Nodes()(1).SetExpanded(false);
    EXPECT_FALSE(tree.Nodes()(1).Expanded());
    EXPECT_TRUE(tree.Nodes()(3).Expanded());
}

TEST(TreeView, ObserversSeeSingleInsertionsAndOneResetPerBatch) {
    TreeView tree;
    RecordingObserver observer;
    tree.AddObserver(&observer);
    tree.Nodes().Add(std::nullopt, std::nullopt, "r", "root");
    tree.Nodes().Add("r", kChild, std::nullopt, "leaf");
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"about 0/0", "added 1", "about 1/0", "added 2"}));
    observer.events.clear();
    tree.BeginUpdate();
    tree.Nodes().Clear();
    AddSample(tree);
    tree.Nodes()(2).EnsureVisible();
    tree.EndUpdate();
    // The node revealed inside the batch is revealed to the views once they have it.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"reset", "visible 2"}));
    observer.events.clear();
    tree.SetSorted(true);
    EXPECT_EQ(observer.events, (std::vector<std::string>{"Sorted"}));
}

TEST(TreeView, LongTextsAndManyNodesStayIntact) {
    TreeView tree;
    auto& nodes = tree.Nodes();
    nodes.Add(std::nullopt, std::nullopt, "r", "root");
    const std::string longText(100'000, 'x');  // larger than one arena chunk
    nodes.Add("r", kChild, "long", longText);
    for (int i = 0; i < 40'000; ++i) {
        const std::string number = std::to_string(i);
        nodes.Add("r", kChild, std::string("k").append(number),
                  std::string("node ").append(number));
    }
    EXPECT_EQ(nodes.Count(), 40'002);
    EXPECT_EQ(nodes(2).Text(), longText);
    EXPECT_EQ(nodes(2).Key(), "long");
    EXPECT_EQ(nodes.Find("long")->Index(), 2u);
    EXPECT_EQ(nodes(40'002).Text(), "node 39999");
    EXPECT_EQ(nodes(40'002).Key(), "k39999");
    EXPECT_EQ(nodes.Find("k12345")->Text(), "node 12345");
    EXPECT_EQ(tree.ChildCount(1), 40'001u);
}

// Keys are placed in the index a batch at a time behind a filter: every key is found and
// every repeat refused, whether it was added just now or long ago, across the index's and
// the filter's growth and after a Clear.
std::string NumberedKey(int number) { return std::string("k").append(std::to_string(number)); }

TEST(TreeView, EveryKeyIsFoundAndEveryRepeatRefusedHoweverRecent) {
    TreeView tree;
    auto& nodes = tree.Nodes();
    for (int round = 0; round < 2; ++round) {
        nodes.Clear();
        nodes.Add(std::nullopt, std::nullopt, "r", "root");
        constexpr int kKeys = 5'000;
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = NumberedKey(i);
            nodes.Add("r", kChild, key, key);
            // The key just added, and one added a few batches before, are both held.
            for (const int earlier : {i, i / 3}) {
                const std::string repeat = NumberedKey(earlier);
                EXPECT_THROW(nodes.Add("r", kChild, repeat, "again"), TreeError) << repeat;
            }
        }
        EXPECT_EQ(nodes.Count(), kKeys + 1);
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = NumberedKey(i);
            const auto found = nodes.Find(key);
            ASSERT_TRUE(found) << key;
            EXPECT_EQ(found->Text(), key);
        }
        EXPECT_FALSE(nodes.Find(NumberedKey(kKeys)));
    }
}

TEST(TreeView, HeadlessVisibleCountIsTheWholeRowsOfTheHeight) {
    TreeView tree;
    EXPECT_EQ(tree.GetVisibleCount(), 0);
    tree.SetHeight(7455.0f);
    EXPECT_EQ(tree.RowHeightTwips(), 240);  // 8.25 pt text fits in a 16-pixel picture row
    EXPECT_EQ(tree.GetVisibleCount(), 31);
    tree.GetFont()->SetSize(24.0f);  // 24 pt * 20 twips * 1.25 = 600 twips a row
    EXPECT_EQ(tree.GetVisibleCount(), 12);
}

}  // namespace
}  // namespace ruroviz
