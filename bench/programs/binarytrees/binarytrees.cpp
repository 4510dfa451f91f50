// Binary trees of depth 16 (minimum depth 4), allocated with new and freed
// with delete once checked.
#include <cstdio>

namespace {

struct Node {
    Node* left;
    Node* right;
};

Node* bottomUp(int depth) {
    // Depth d gives a complete tree of 2^(d+1) - 1 nodes; depth 0 is a leaf with both children
    // null.
    if (depth > 0) return new Node{bottomUp(depth - 1), bottomUp(depth - 1)};
    return new Node{nullptr, nullptr};
}

int itemCheck(const Node* node) {
    // Every inner node has both children, so a null left alone marks a leaf.
    return node->left ? 1 + itemCheck(node->left) + itemCheck(node->right) : 1;
}

void release(Node* node) {
    if (node->left) {
        release(node->left);
        release(node->right);
    }
    delete node;
}

}  // namespace

int main() {
    const int minDepth = 4, maxDepth = 16;
    Node* stretch = bottomUp(maxDepth + 1);
    std::printf("%d\n", itemCheck(stretch));
    release(stretch);
    Node* longLived = bottomUp(maxDepth);
    for (int depth = minDepth; depth <= maxDepth; depth += 2) {
        // Shallower trees are built more often: depth 4 runs 1 << 16 = 65536 times and depth 16
        // runs 1 << 4 = 16 times.
        const int iterations = 1 << (maxDepth - depth + minDepth);
        int check = 0;
        for (int i = 0; i < iterations; ++i) {
            Node* tree = bottomUp(depth);
            check += itemCheck(tree);
            release(tree);
        }
        std::printf("%d\n%d\n%d\n", iterations, depth, check);
    }
    std::printf("%d\n", itemCheck(longLived));
    release(longLived);
    return 0;
}
