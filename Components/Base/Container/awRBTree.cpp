/*
 * Implements a red-black tree that knows nothing of its key and value types: comparing, searching,
 * constructing and destroying go through the TypeUtil table, while the code here handles links and
 * colours. The header node ties it together: its parent is the root, its left and right are the
 * first and last nodes, and it doubles as the end position. Insertions find a parent, then pass
 * through linkNew and insertAndRebalance; erasures pass through eraseNode and rebalanceForErase.
 * Iteration relies on the root being black and the header red.
 */
#include "awRBTree.h"

#include "awKeyValueNodeImpl.h"

#include <initializer_list>
#include <utility>

namespace aw {

namespace {

typedef RBTreeImpl::Node RBNode;

// Nodes per chunk of the tree's pool.
const int kTreeNodesPerChunk = 10;

// A missing child counts as black, so the rebalancing code can ask about null uncles and nephews
// without testing for them first.
bool isRed(RBNode const* n)
{
    return n && n->colour == RBTreeImpl::eRed;
}

// Lifts x's right child into x's place and makes x its left child; the in-order sequence does not
// change. x must have a right child.
void rotateLeft(RBNode* x, RBNode*& root)
{
    RBNode* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    // The root has to be tested first: its parent is the header, whose left and right are the
    // first and last nodes rather than children.
    if (x == root)
        root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void rotateRight(RBNode* x, RBNode*& root)
{
    RBNode* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (x == root)
        root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

// Links x as the left or right child of p (p is the header for an empty tree) and restores
// the red-black properties.
void insertAndRebalance(bool insertLeft, RBNode* x, RBNode* p, RBNode& header)
{
    // A reference into the header, so a rotation that replaces the root updates the tree at once.
    RBNode*& root = header.parent;
    x->parent = p;
    x->left = nullptr;
    x->right = nullptr;
    // A new node starts red because that leaves every black height unchanged; the only rule it can
    // break is that a red node has no red child.
    x->colour = RBTreeImpl::eRed;
    if (insertLeft) {
        p->left = x; // for the header this also makes x the leftmost
        if (p == &header) {
            header.parent = x;
            header.right = x;
        } else if (p == header.left) {
            header.left = x;
        }
    } else {
        p->right = x;
        if (p == header.right)
            header.right = x;
    }
    // A red parent cannot be the root, which is black, so the grandparent xpp is a real node.
    // Inserting 10, 20, 30 gives 30 a red parent 20 and no uncle: 20 turns black, 10 turns red,
    // and rotating 10 left makes 20 the root.
    while (x != root && x->parent->colour == RBTreeImpl::eRed) {
        RBNode* xpp = x->parent->parent;
        if (x->parent == xpp->left) {
            RBNode* y = xpp->right;
            // With a red uncle, recolouring is enough here, but the grandparent turns red and may
            // now clash with its own parent, so the check moves up two levels.
            if (isRed(y)) {
                x->parent->colour = RBTreeImpl::eBlack;
                y->colour = RBTreeImpl::eBlack;
                xpp->colour = RBTreeImpl::eRed;
                x = xpp;
            } else {
                // An inner grandchild is first rotated to the outside, since the single rotation
                // below only mends an outer one.
                if (x == x->parent->right) {
                    x = x->parent;
                    rotateLeft(x, root);
                }
                x->parent->colour = RBTreeImpl::eBlack;
                xpp->colour = RBTreeImpl::eRed;
                rotateRight(xpp, root);
            }
        } else {
            RBNode* y = xpp->left;
            if (isRed(y)) {
                x->parent->colour = RBTreeImpl::eBlack;
                y->colour = RBTreeImpl::eBlack;
                xpp->colour = RBTreeImpl::eRed;
                x = xpp;
            } else {
                if (x == x->parent->left) {
                    x = x->parent;
                    rotateRight(x, root);
                }
                x->parent->colour = RBTreeImpl::eBlack;
                xpp->colour = RBTreeImpl::eRed;
                rotateLeft(xpp, root);
            }
        }
    }
    // Recolouring can leave the root red. Adding 40 to the tree 20 (10, 30) blackens 10 and 30 and
    // reddens 20, which this line turns black again.
    root->colour = RBTreeImpl::eBlack;
}

// Unlinks z (replacing it by its successor when it has two children) and restores the
// red-black properties; z is then free to be destroyed.
void rebalanceForErase(RBNode* z, RBNode& header)
{
    RBNode*& root = header.parent;
    RBNode*& leftmost = header.left;
    RBNode*& rightmost = header.right;
    RBNode* y = z;
    RBNode* x = nullptr;
    // x, the child that moves up, may be null and then has no parent link to follow, so its parent
    // is tracked separately.
    RBNode* xParent = nullptr;

    if (!y->left) {
        x = y->right;
    } else if (!y->right) {
        x = y->left;
    } else {
        // With two children, the successor is the leftmost node of the right subtree. It has no
        // left child, so only its right child x needs a new parent.
        y = RBNode::minimum(y->right);
        x = y->right;
    }
    if (y != z) {
        // y, the successor, takes z's place.
        z->left->parent = y;
        y->left = z->left;
        // When the successor is z's own right child it keeps its right subtree, and x stays below
        // it; otherwise x fills the gap the successor leaves.
        if (y != z->right) {
            xParent = y->parent;
            if (x)
                x->parent = y->parent;
            y->parent->left = x;
            y->right = z->right;
            z->right->parent = y;
        } else {
            xParent = y;
        }
        if (root == z)
            root = y;
        else if (z->parent->left == z)
            z->parent->left = y;
        else
            z->parent->right = y;
        y->parent = z->parent;
        // The successor takes over z's colour along with its place, so z now carries the colour
        // that really left the tree, which the test below needs.
        std::swap(y->colour, z->colour);
        y = z; // the node actually removed from the colouring
    } else {
        xParent = y->parent;
        if (x)
            x->parent = y->parent;
        if (root == z)
            root = x;
        else if (z->parent->left == z)
            z->parent->left = x;
        else
            z->parent->right = x;
        // The first and last nodes are only updated in this branch, because a node with two
        // children can be neither. When the last remaining node goes, both become the header
        // again.
        if (leftmost == z)
            leftmost = z->right ? RBNode::minimum(x) : z->parent;
        if (rightmost == z)
            rightmost = z->left ? RBNode::maximum(x) : z->parent;
    }
    // Removing a red node changes no black height, so nothing is left to repair.
    if (y->colour == RBTreeImpl::eRed)
        return;
    // Paths through x are now one black short. Each round either ends the shortage by rotating or
    // moves it up one level; a red x or the root ends the loop.
    while (x != root && !isRed(x)) {
        if (x == xParent->left) {
            RBNode* w = xParent->right;
            // A red sibling is rotated above the parent, so that x gets a black sibling and one of
            // the cases below applies.
            if (isRed(w)) {
                w->colour = RBTreeImpl::eBlack;
                xParent->colour = RBTreeImpl::eRed;
                rotateLeft(xParent, root);
                w = xParent->right;
            }
            // With no red nephew, reddening the sibling makes both sides equally short, so the
            // shortage passes to the parent.
            if (!isRed(w->left) && !isRed(w->right)) {
                w->colour = RBTreeImpl::eRed;
                x = xParent;
                xParent = xParent->parent;
            } else {
                // If only the inner nephew is red, this rotation moves the red to the outer side,
                // where the final rotation needs it.
                if (!isRed(w->right)) {
                    w->left->colour = RBTreeImpl::eBlack;
                    w->colour = RBTreeImpl::eRed;
                    rotateRight(w, root);
                    w = xParent->right;
                }
                // The sibling takes the parent's place and colour while the parent and the outer
                // nephew turn black. That gives x's side its missing black and keeps the other
                // side's count, so the loop can stop.
                w->colour = xParent->colour;
                xParent->colour = RBTreeImpl::eBlack;
                if (w->right)
                    w->right->colour = RBTreeImpl::eBlack;
                rotateLeft(xParent, root);
                break;
            }
        } else {
            RBNode* w = xParent->left;
            if (isRed(w)) {
                w->colour = RBTreeImpl::eBlack;
                xParent->colour = RBTreeImpl::eRed;
                rotateRight(xParent, root);
                w = xParent->left;
            }
            if (!isRed(w->right) && !isRed(w->left)) {
                w->colour = RBTreeImpl::eRed;
                x = xParent;
                xParent = xParent->parent;
            } else {
                if (!isRed(w->left)) {
                    w->right->colour = RBTreeImpl::eBlack;
                    w->colour = RBTreeImpl::eRed;
                    rotateLeft(w, root);
                    w = xParent->left;
                }
                w->colour = xParent->colour;
                xParent->colour = RBTreeImpl::eBlack;
                if (w->left)
                    w->left->colour = RBTreeImpl::eBlack;
                rotateRight(xParent, root);
                break;
            }
        }
    }
    // A red x absorbs the missing black by turning black; if x is the new root, this also keeps
    // the root black.
    if (x)
        x->colour = RBTreeImpl::eBlack;
}

} // namespace

RBTreeImpl::Node* RBTreeImpl::Node::minimum(Node* n) noexcept
{
    while (n->left)
        n = n->left;
    return n;
}

RBTreeImpl::Node* RBTreeImpl::Node::maximum(Node* n) noexcept
{
    while (n->right)
        n = n->right;
    return n;
}

// Returns the leftmost node of the right subtree or, without one, the first ancestor reached from
// a left side. Stepping past the last node gives the header.
RBTreeImpl::Node* RBTreeImpl::Node::next() noexcept
{
    Node* x = this;
    if (x->right)
        return minimum(x->right);
    Node* y = x->parent;
    if (!y)
        return x; // the end of an empty tree
    while (x == y->right) {
        x = y;
        y = y->parent;
    }
    // Climbing from the rightmost node ends at the header, whose parent is the root; in a
    // one-node tree the root is also the header's right child.
    if (x->right != y)
        x = y;
    return x;
}

// Mirrors next(), with one extra case: stepping back from the header gives the last node. Root and
// header are each other's parent, so only the header's red colour tells them apart.
RBTreeImpl::Node* RBTreeImpl::Node::prev() noexcept
{
    Node* x = this;
    if (!x->parent)
        return x; // the end of an empty tree
    // The header is the only red node whose grandparent is itself.
    if (x->colour == eRed && x->parent->parent == x)
        return x->right;
    if (x->left)
        return maximum(x->left);
    Node* y = x->parent;
    while (x == y->left) {
        x = y;
        y = y->parent;
    }
    return y;
}

RBTreeImpl::RBTreeImpl(TypeUtil const* typeUtil)
    : m_typeUtil(typeUtil), m_pool(typeUtil->nodeSize, kTreeNodesPerChunk, typeUtil->nodeAlignment)
{
    resetHeader();
}

RBTreeImpl::RBTreeImpl(RBTreeImpl const& other)
    : m_typeUtil(other.m_typeUtil), m_pool(other.m_typeUtil->nodeSize, kTreeNodesPerChunk, other.m_typeUtil->nodeAlignment)
{
    // copy() starts with clear(), which reads the root pointer, so the header must be valid before
    // the call.
    resetHeader();
    copy(other);
}

RBTreeImpl::~RBTreeImpl()
{
    destructAllNodes();
}

// Pointing left and right at the header itself makes a walk over an empty tree end before it
// starts. The red colour is what prev() recognises the header by.
void RBTreeImpl::resetHeader() noexcept
{
    m_header.left = &m_header;
    m_header.right = &m_header;
    m_header.parent = nullptr;
    m_header.colour = eRed;
    m_count = 0;
}

void RBTreeImpl::copy(RBTreeImpl const& other)
{
    if (&other == this)
        return;
    clear();
    // Other's keys arrive in order, so each one links right of the rightmost node.
    for (Node* n = other.begin(); n != other.end(); n = n->next())
        insertNodeUnique(end(), other.key(n), other.value(n));
}

// Leaves the header and the count as they were, so a tree that stays in use must go through
// clear() instead, which resets them.
void RBTreeImpl::destructAllNodes()
{
    if (m_header.parent)
        m_typeUtil->destroySubtree(*this, m_header.parent);
}

void RBTreeImpl::clear()
{
    destructAllNodes();
    resetHeader();
}

RBTreeImpl::Node* RBTreeImpl::findNode(void const* key) const
{
    Node* n = m_typeUtil->lowerBound(*this, key);
    // The search gives a candidate whose key is not less than the wanted one; if the wanted key is
    // not less than the candidate's either, the two are equal.
    if (n == end() || m_typeUtil->keyLess(key, this->key(n)))
        return end();
    return n;
}

RBTreeImpl::Node* RBTreeImpl::allocNode()
{
    return static_cast<Node*>(m_pool.alloc());
}

RBTreeImpl::Node* RBTreeImpl::linkNew(Node* parent, bool left, void const* key, void const* value)
{
    Node* n = allocNode();
    // The element is built before the node is linked, so a throwing constructor costs only the
    // node and leaves the tree and its count untouched.
    try {
        KeyValueNodeImpl::construct(*m_typeUtil, this->key(n), this->value(n), key, value);
    } catch (...) {
        freeNode(n);
        throw;
    }
    // A node whose parent is the header becomes the root, which insertAndRebalance handles only in
    // its left branch.
    bool insertLeft = left || parent == &m_header;
    insertAndRebalance(insertLeft, n, parent, m_header);
    ++m_count;
    return n;
}

RBTreeImpl::Node* RBTreeImpl::insertNodeUnique(void const* key, void const* value, bool* inserted)
{
    bool keyLess = true;
    Node* parent = m_typeUtil->insertSearch(*this, key, &keyLess);
    // The in-order predecessor of the insertion point is the only node that can hold an
    // equal key.
    Node* j = parent;
    bool checkPredecessor = true;
    if (keyLess) {
        if (j == begin())
            checkPredecessor = false; // nothing precedes the insertion point
        else
            j = j->prev();
    }
    // The predecessor's key is not greater than the new one, so if it is not less either, the key
    // is already present and the existing node is returned with its value unchanged.
    if (checkPredecessor && !m_typeUtil->keyLess(this->key(j), key)) {
        if (inserted)
            *inserted = false;
        return j;
    }
    if (inserted)
        *inserted = true;
    return linkNew(parent, keyLess, key, value);
}

// Tries to insert next to hint with a few comparisons instead of a search from the root. A wrong
// hint costs only time, as the plain insert then finds the place.
RBTreeImpl::Node* RBTreeImpl::insertNodeUnique(Node* hint, void const* key, void const* value, bool* inserted)
{
    bool (*less)(void const*, void const*) = m_typeUtil->keyLess;
    if (hint == end()) {
        if (m_count > 0 && less(this->key(m_header.right), key)) {
            if (inserted)
                *inserted = true;
            return linkNew(m_header.right, false, key, value);
        }
    } else if (less(key, this->key(hint))) {
        if (hint == m_header.left) {
            if (inserted)
                *inserted = true;
            return linkNew(hint, true, key, value);
        }
        Node* before = hint->prev();
        if (less(this->key(before), key)) {
            if (inserted)
                *inserted = true;
            // Of two neighbouring nodes, either the first has no right child or the second has no
            // left child, so one of these two places is free.
            if (!before->right)
                return linkNew(before, false, key, value);
            return linkNew(hint, true, key, value);
        }
    } else if (less(this->key(hint), key)) {
        if (hint == m_header.right) {
            if (inserted)
                *inserted = true;
            return linkNew(hint, false, key, value);
        }
        Node* after = hint->next();
        if (less(key, this->key(after))) {
            if (inserted)
                *inserted = true;
            if (!hint->right)
                return linkNew(hint, false, key, value);
            return linkNew(after, true, key, value);
        }
    } else {
        if (inserted)
            *inserted = false;
        return hint; // equal key
    }
    return insertNodeUnique(key, value, inserted);
}

RBTreeImpl::Node* RBTreeImpl::eraseNode(Node* node)
{
    if (node == end())
        return node;
    // The successor is found while the node's links still hold. It stays valid afterwards, because
    // rebalancing relinks nodes and never moves elements between them.
    Node* next = node->next();
    rebalanceForErase(node, m_header);
    --m_count;
    m_typeUtil->destroyElement(*this, node);
    freeNode(node);
    return next;
}

int RBTreeImpl::eraseNodesMatching(void const* key)
{
    Node* n = findNode(key);
    if (n == end())
        return 0;
    eraseNode(n);
    return 1;
}

// The null value asks for a default-constructed one if the key is new; an existing key keeps its
// value.
void* RBTreeImpl::getValuePtr(void const* key)
{
    return value(insertNodeUnique(key, nullptr));
}

void RBTreeImpl::swap(RBTreeImpl& other) noexcept
{
    // The pools change hands together with the nodes, since each node must go back to the pool it
    // came from. m_typeUtil stays put, so both trees must hold the same element types.
    std::swap(m_header, other.m_header);
    std::swap(m_count, other.m_count);
    m_pool.swap(other.m_pool);
    // An empty tree's leftmost and rightmost are its own header; the root's parent is the
    // header that owns it.
    for (RBTreeImpl* t : {this, &other}) {
        if (t->m_header.parent) {
            t->m_header.parent->parent = &t->m_header;
        } else {
            t->m_header.left = &t->m_header;
            t->m_header.right = &t->m_header;
        }
    }
}

namespace {

// Black height of the subtree under n, or -1 when a property fails.
int verifySubtree(RBTreeImpl const& tree, RBNode* n, RBNode* parent, int* count)
{
    // A missing child counts as one black level, so a lone black root has black height 2.
    if (!n)
        return 1;
    if (n->parent != parent)
        return -1;
    if (n->colour != RBTreeImpl::eRed && n->colour != RBTreeImpl::eBlack)
        return -1;
    if (n->colour == RBTreeImpl::eRed && (isRed(n->left) || isRed(n->right)))
        return -1;
    // These tests compare a node only with its direct children; a key misplaced deeper down is
    // caught by the in-order walk in verify().
    bool (*less)(void const*, void const*) = tree.typeUtil()->keyLess;
    if (n->left && !less(tree.key(n->left), tree.key(n)))
        return -1;
    if (n->right && !less(tree.key(n), tree.key(n->right)))
        return -1;
    ++*count;
    int lh = verifySubtree(tree, n->left, n, count);
    int rh = verifySubtree(tree, n->right, n, count);
    if (lh < 0 || rh < 0 || lh != rh)
        return -1;
    return lh + (n->colour == RBTreeImpl::eBlack ? 1 : 0);
}

} // namespace

bool RBTreeImpl::verify() const
{
    Node* root = m_header.parent;
    if (m_header.colour != eRed)
        return false;
    if (!root)
        return m_count == 0 && m_header.left == end() && m_header.right == end();
    if (root->colour != eBlack)
        return false;
    int count = 0;
    if (verifySubtree(*this, root, end(), &count) < 0)
        return false;
    if (count != m_count)
        return false;
    if (m_header.left != Node::minimum(root) || m_header.right != Node::maximum(root))
        return false;
    // The in-order walk must be strictly increasing and visit every node.
    int walked = 0;
    for (Node* n = begin(); n != end(); n = n->next()) {
        Node* nx = n->next();
        if (nx != end() && !m_typeUtil->keyLess(key(n), key(nx)))
            return false;
        // Stopping once the count is exceeded keeps damaged links from making the walk run in
        // circles.
        if (++walked > m_count)
            return false;
    }
    return walked == m_count;
}

} // namespace aw
