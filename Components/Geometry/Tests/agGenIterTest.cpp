#include "Projection/agGenIter.h"

#include "agSplineEval.h"
#include "agSplineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// What the callbacks of a test iteration do: the objective is a constant or the distance of the
// first parameter from a goal (times a scale); the targets come from a list per iteration (the
// last repeating), or the goal itself, or the value plus a fixed step.
struct GenIterProbe {
    double constant = 5.0;
    bool useGoal = false;
    double goal = 0.0;
    double scale = 10.0;
    std::vector<double> targets;
    bool stepFromValue = false;
    double stepBy = 0.0;
    int failEvalAt = -1;
    int failStep = 0;
    int evaluations = 0;
    int steps = 0;
    std::vector<double> trialValues;
};

double* genIterFirstValue(ag_gen_iter_rec* rec) { return rec->nbs > 0 ? rec->bs_t : rec->ncrv > 0 ? rec->crv_t
                                                                                                  : nullptr; }
double* genIterFirstTarget(ag_gen_iter_rec* rec)
{
    return rec->nbs > 0 ? rec->bs_target : rec->ncrv > 0 ? rec->crv_target
                                                         : nullptr;
}

void genIterEval(ag_gen_iter_rec* rec)
{
    auto* probe = static_cast<GenIterProbe*>(rec->data);
    if (probe->evaluations++ == probe->failEvalAt) {
        rec->err = 7;
        return;
    }
    double* value = genIterFirstValue(rec);
    if (value)
        probe->trialValues.push_back(*value);
    rec->f = probe->useGoal && value ? probe->scale * std::fabs(*value - probe->goal) : probe->constant;
}

void genIterStep(ag_gen_iter_rec* rec)
{
    auto* probe = static_cast<GenIterProbe*>(rec->data);
    if (probe->failStep) {
        rec->err = 3;
        return;
    }
    double* target = genIterFirstTarget(rec);
    double* value = genIterFirstValue(rec);
    if (target) {
        if (probe->stepFromValue)
            *target = *value + probe->stepBy;
        else if (!probe->targets.empty())
            *target = probe->targets[std::min<std::size_t>(probe->steps, probe->targets.size() - 1)];
        else
            *target = probe->goal;
    }
    ++probe->steps;
}

class agGenIterTest : public agSplineFixture {
protected:
    ag_gen_iter_rec record(GenIterProbe* probe, int iterations, int budget)
    {
        ag_gen_iter_rec rec{};
        rec.f = 1.0 / AG_tol_machsqrt;
        rec.step = &genIterStep;
        rec.eval = &genIterEval;
        rec.max_iter = iterations;
        rec.budget = budget;
        rec.data = probe;
        return rec;
    }
    void onSpline(ag_gen_iter_rec& rec, ag_spline** bs, double* t, double* target, int* wrap)
    {
        rec.nbs = 1;
        rec.bs = bs;
        rec.bs_t = t;
        rec.bs_target = target;
        rec.bs_wrap = wrap;
    }
    // A degree-1 function of n unit spans on [0, n].
    ag_spline* unitSpans(int n)
    {
        std::vector<double> knots(n + 1), P(n + 1);
        for (int i = 0; i <= n; ++i)
            knots[i] = P[i] = i;
        return array(1, n, knots.data(), P.data(), 1);
    }
    // The span the spline's cursor stands on.
    static void cursorSpan(const ag_spline* bs, double* s0, double* s1)
    {
        const ag_cnode* p = bs->node;
        *s0 = *p->t;
        while (p->next && p->next->t == bs->node->t)
            p = p->next;
        *s1 = *p->next->t;
    }
};

TEST_F(agGenIterTest, AnObjectiveThatNeverImprovesMakesFiveTrialsAnIteration)
{
    // Without parameters the objective stays 5: t = 1, 0.5, 0.25, 0.125 are refused, 0.0625 is
    // taken because it is no longer above 0.1. Above 1 the budget is not spent.
    GenIterProbe probe;
    ag_gen_iter_rec rec = record(&probe, 3, 2);
    EXPECT_EQ(ag_gen_iter(&rec), 1);
    EXPECT_EQ(probe.evaluations, 1 + 3 * 5);
    EXPECT_EQ(probe.steps, 3);

    // The same trials on a parameter show the fractions: from 0 towards 1 inside one span.
    ag_spline* bs = array(1, 1, std::vector<double>{0, 10}.data(), std::vector<double>{0, 1}.data(), 1);
    double t = 0, target = 0;
    GenIterProbe moving;
    moving.targets = {1.0};
    ag_gen_iter_rec rec2 = record(&moving, 1, 2);
    onSpline(rec2, &bs, &t, &target, nullptr);
    EXPECT_EQ(ag_gen_iter(&rec2), 1);
    const std::vector<double> expected = {0, 1, 0.5, 0.25, 0.125, 0.0625};
    ASSERT_EQ(moving.trialValues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(moving.trialValues[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(t, 0.0625);
}

TEST_F(agGenIterTest, BelowOneTheBudgetEndsTheCall)
{
    struct Case {
        double objective;
        int iterations;
        int budget;
        int result;
        int evaluations;
    };
    const Case cases[] = {
        {0.5, 10, 2, 0, 1 + 2}, // two trials spend the budget
        {0.5, 10, 3, 0, 1 + 3},
        {5.0, 10, 0, 0, 1}, // no budget: no trial, 0 whatever the objective
        {5.0, 0, 2, 0, 1},  // no iterations
        {0.5, 0, 2, 0, 1},
        {-3.0, 1, 1, 1, 1 + 1}, // the magnitude counts; below the reference from the first trial
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objective);
        SCOPED_TRACE(c.budget);
        GenIterProbe probe;
        probe.constant = c.objective;
        ag_gen_iter_rec rec = record(&probe, c.iterations, c.budget);
        EXPECT_EQ(ag_gen_iter(&rec), c.result);
        EXPECT_EQ(probe.evaluations, c.evaluations);
    }
}

TEST_F(agGenIterTest, CallbackErrorsEndTheCall)
{
    GenIterProbe atStart;
    atStart.failEvalAt = 0;
    ag_gen_iter_rec rec = record(&atStart, 5, 2);
    EXPECT_EQ(ag_gen_iter(&rec), -1);
    EXPECT_EQ(rec.err, 7);
    EXPECT_EQ(atStart.steps, 0);

    GenIterProbe inTrial;
    inTrial.failEvalAt = 3;
    rec = record(&inTrial, 5, 2);
    EXPECT_EQ(ag_gen_iter(&rec), -1);
    EXPECT_EQ(inTrial.evaluations, 4);

    GenIterProbe inStep;
    inStep.failStep = 1;
    rec = record(&inStep, 5, 2);
    EXPECT_EQ(ag_gen_iter(&rec), -1);
    EXPECT_EQ(rec.err, 3);
    EXPECT_EQ(inStep.evaluations, 1);

    // A spline without a domain cannot hold a parameter.
    ag_spline* none = nullptr;
    double t = 0, target = 0;
    GenIterProbe probe;
    rec = record(&probe, 5, 2);
    onSpline(rec, &none, &t, &target, nullptr);
    EXPECT_EQ(ag_gen_iter(&rec), -1);
    EXPECT_NE(rec.err, 0);
    EXPECT_EQ(probe.evaluations, 0);
}

TEST_F(agGenIterTest, ASplineParameterCrossesSpansToItsGoal)
{
    // From 0.2 towards 2.3 over unit spans: to the end of [0, 1], into [1, 2], to its end, into
    // [2, 3], then the goal; the cursor follows.
    ag_spline* bs = unitSpans(4);
    double t = 0.2, target = 0;
    GenIterProbe probe;
    probe.useGoal = true;
    probe.goal = 2.3;
    ag_gen_iter_rec rec = record(&probe, 10, 2);
    onSpline(rec, &bs, &t, &target, nullptr);
    ag_gen_iter(&rec);
    EXPECT_NEAR(t, 2.3, 1e-12);
    const std::vector<double> path = {0.2, 1, 1, 2, 2, 2.3};
    ASSERT_GE(probe.trialValues.size(), path.size());
    for (std::size_t i = 0; i < path.size(); ++i)
        EXPECT_NEAR(probe.trialValues[i], path[i], 1e-12) << i;
    double s0 = 0, s1 = 0;
    cursorSpan(bs, &s0, &s1);
    EXPECT_EQ(s0, 2);
    EXPECT_EQ(s1, 3);

    // A start outside the domain is brought to its end first, and the goal reached backwards.
    double t2 = 7.0;
    GenIterProbe back;
    back.useGoal = true;
    back.goal = 0.75;
    ag_gen_iter_rec rec2 = record(&back, 20, 2);
    onSpline(rec2, &bs, &t2, &target, nullptr);
    ag_gen_iter(&rec2);
    EXPECT_EQ(back.trialValues.front(), 4.0);
    EXPECT_NEAR(t2, 0.75, 1e-12);
    cursorSpan(bs, &s0, &s1);
    EXPECT_EQ(s0, 0);
}

TEST_F(agGenIterTest, RepeatedKnotsAreStepsOverEmptySpans)
{
    // Knots 0, 1, 1, 2 on a quadratic: the empty span at 1 is passed over.
    const double knots[] = {0, 0, 1, 1, 2, 2};
    const double P[] = {0, 1, 2, 3, 4};
    ag_spline* bs = array(2, 3, knots, P, 1);
    double t = 0.5, target = 0;
    GenIterProbe probe;
    probe.useGoal = true;
    probe.goal = 1.5;
    ag_gen_iter_rec rec = record(&probe, 10, 2);
    onSpline(rec, &bs, &t, &target, nullptr);
    ag_gen_iter(&rec);
    EXPECT_NEAR(t, 1.5, 1e-12);
    double s0 = 0, s1 = 0;
    cursorSpan(bs, &s0, &s1);
    EXPECT_EQ(s0, 1);
    EXPECT_EQ(s1, 2);
}

TEST_F(agGenIterTest, CurveParametersCrossSplinesAndWrapOnlyWhenAllowed)
{
    // Two splines on [0, 2] and [2, 4] of a closed square path.
    const double k1[] = {0, 1, 2}, k2[] = {2, 3, 4};
    const double P1[] = {0, 0, 1, 0, 1, 1}, P2[] = {1, 1, 0, 1, 0, 0};
    ag_spline* a = array(1, 2, k1, P1, 2);
    ag_spline* b = array(1, 2, k2, P2, 2);
    link(a, b);
    ag_curve* crv = curveOf(a, 2);
    struct Case {
        double start;
        double goal;
        int wrap;
        double end;
        const ag_spline* spline;
        int iterations;
    };
    const Case cases[] = {
        {0.5, 3.5, 0, 3.5, b, 12},   // across the joint
        {3.5, 0.25, 0, 0.25, a, 12}, // back across it
        {4.0, 4.6, 0, 4.0, b, 12},   // at the end, not allowed to wrap: stays
        {4.0, 4.6, 1, 0.0, a, 1},    // allowed: the domain start
        {0.0, -0.5, 1, 4.0, b, 1},   // and back over the seam to the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.wrap);
        double t = c.start, target = 0;
        int wrap = c.wrap;
        GenIterProbe probe;
        probe.targets = {c.goal};
        // The objective improves as the parameter nears where the case expects it.
        probe.useGoal = true;
        probe.goal = c.end;
        ag_gen_iter_rec rec = record(&probe, c.iterations, 2);
        rec.ncrv = 1;
        rec.crv = &crv;
        rec.crv_t = &t;
        rec.crv_target = &target;
        rec.crv_wrap = &wrap;
        ag_gen_iter(&rec);
        EXPECT_NEAR(t, c.end, 1e-12);
        EXPECT_EQ(crv->bs, c.spline);
    }
}

TEST_F(agGenIterTest, AParameterMovesOnlyAsFarAsItsTrials)
{
    // The objective never improves, so every move is halved down to a fraction of 0.1 or less. A
    // parameter must never end further than its accepted trial put it: a refused trial that
    // crossed into the next span leaves the parameter in its old span, and a parameter moved off a
    // span end is inside the span, not at its end.
    struct Case {
        const char* what;
        int spans;
        double start;
        std::vector<double> targets;
        double end;
        double spanStart;
    };
    const Case cases[] = {
        // Crossed at 1 with t = 0.2 (refused) and 0.1 (taken); then from the start of [1, 2]
        // towards 2.5 the fraction 1.001 / 1.5 is halved three times.
        {"refused crossing", 3, 1.0, {1.005, 2.5}, 1.0 + 1.001 / 8, 1.0},
        // Off the end of [0, 1] towards -5 to the inside (fraction 1.001 / 6 halved once), then
        // towards 1.5: (1.001 - x) / (1.5 - x) halved three times.
        {"moved off the end", 2, 1.0, {-5.0, 1.5}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ag_spline* bs = unitSpans(c.spans);
        bs->node = bs->node0;
        double t = c.start, target = 0;
        GenIterProbe probe;
        probe.targets = c.targets;
        ag_gen_iter_rec rec = record(&probe, 2, 10);
        onSpline(rec, &bs, &t, &target, nullptr);
        EXPECT_EQ(ag_gen_iter(&rec), 1);
        double expected = c.end;
        if (c.spanStart == 0.0) {
            const double x1 = 1.0 - 1.001 / 6 / 2 * 6;
            expected = x1 + (1.001 - x1) / (1.5 - x1) / 8 * (1.5 - x1);
        }
        EXPECT_NEAR(t, expected, 1e-12);
        double s0 = 0, s1 = 0;
        cursorSpan(bs, &s0, &s1);
        EXPECT_EQ(s0, c.spanStart);
        EXPECT_LE(s0, t);
        EXPECT_LE(t, s1);
    }
}

} // namespace
