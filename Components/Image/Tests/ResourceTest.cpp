#include "Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what happens to each test resource, in order.
std::vector<std::string> g_resourceEvents;

class ResourceProbe : public Resource {
public:
    explicit ResourceProbe(const char* name) : m_name(name) {}
    ~ResourceProbe() override { g_resourceEvents.push_back(m_name + ":destroyed"); }
    void cleanup() override { g_resourceEvents.push_back(m_name + ":cleanup"); }

private:
    std::string m_name;
};

} // namespace

TEST(Resource, UnrefOfAnUnreferencedObjectDeletesIt)
{
    g_resourceEvents.clear();
    auto* r = new ResourceProbe("a");
    EXPECT_EQ(r->getRefCount(), 0);
    r->unref();
    EXPECT_EQ(g_resourceEvents, (std::vector<std::string>{"a:cleanup", "a:destroyed"}));
}

TEST(Resource, LastUnrefRunsCleanupThenDeletes)
{
    g_resourceEvents.clear();
    auto* r = new ResourceProbe("b");
    EXPECT_EQ(r->ref(), r);
    r->ref();
    r->unref();
    EXPECT_TRUE(g_resourceEvents.empty());
    EXPECT_EQ(r->getRefCount(), 1);
    r->Reference(); // the virtual ref again
    r->Unreference();
    r->unref_deferred(); // nothing is deferred: this was the last holder
    EXPECT_EQ(g_resourceEvents, (std::vector<std::string>{"b:cleanup", "b:destroyed"}));
}

TEST(Resource, IdsAreConsecutiveAndStaticCallsIgnoreNull)
{
    ResourceProbe first("c"), second("d");
    EXPECT_EQ(second.ResourceID(), first.ResourceID() + 1);
    EXPECT_EQ(second.ResourceID(), Resource::IDCounter_);
    Resource::ref(nullptr);
    Resource::unref(nullptr);
    Resource::ref(&first);
    EXPECT_EQ(first.getRefCount(), 1);
    ResourceProbe copy(first);
    EXPECT_EQ(copy.getRefCount(), 0); // a copy has no holders of its own
    EXPECT_NE(copy.ResourceID(), first.ResourceID());
}

TEST(Resource, ReferenceHandlesShareOneObject)
{
    g_resourceEvents.clear();
    {
        aw::Reference<ResourceProbe> a(new ResourceProbe("e"));
        aw::Reference<ResourceProbe> b = a;
        EXPECT_EQ(a->getRefCount(), 2);
        a = nullptr;
        EXPECT_TRUE(g_resourceEvents.empty());
        EXPECT_EQ(b->getRefCount(), 1);
    }
    EXPECT_EQ(g_resourceEvents, (std::vector<std::string>{"e:cleanup", "e:destroyed"}));
}

// A cleanup that hands the object out for a moment (a reference taken and dropped, as a call
// through aw::Reference does) must not delete it a second time.
TEST(Resource, HoldersTakenDuringCleanupDoNotDeleteAgain)
{
    g_resourceEvents.clear();
    class LendsItself : public ResourceProbe {
    public:
        LendsItself() : ResourceProbe("c") {}
        void cleanup() override
        {
            ResourceProbe::cleanup();
            aw::Reference<LendsItself> lent(this);
            EXPECT_EQ(getRefCount(), 1);
        }
    };
    auto* r = new LendsItself;
    r->ref();
    r->unref();
    EXPECT_EQ(g_resourceEvents, (std::vector<std::string>{"c:cleanup", "c:destroyed"}));
}
