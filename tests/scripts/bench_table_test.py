"""scripts/bench_table.py on results recorded from the benchmark programs (bench_results/): every rule of
bench/targets.tsv, sized runs whose names carry run options, and the ways a run can come back broken."""
import io
import json
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import bench_table  # noqa: E402

RESULTS = os.path.join(HERE, "bench_results")
TARGETS = """# name	baseline	rule	target	what
BM_GetAssetThenUnloadEach	-	growth	1.1	assets growth
BM_FrameEventAddThenRemoveEach	-	growth	1.1	frame event growth
BM_Tweens	BM_Tweens_Baseline	time	2.0	tweens
BM_RedrawUnchanged	-	counter:uploaded_bytes	<=0	unchanged uploads
BM_RedrawUnchanged	BM_Redraw_Baseline	throughput	0.9	unchanged share
BM_UiFrameUnchanged	BM_UiFrame_Baseline	cost	1	ui still pass
BM_NotRun	BM_NotRun_Baseline	time	1.0	a benchmark this run lacks
"""


class BenchTable(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.targets_file = os.path.join(self.folder, "targets.tsv")
        with open(self.targets_file, "w") as f:
            f.write(TARGETS)

    def run_table(self, *programs):
        results = os.path.join(self.folder, "results")
        os.makedirs(results, exist_ok=True)
        for p in programs:
            shutil.copy(os.path.join(RESULTS, p + ".json"), results)
        out = io.StringIO()
        with redirect_stdout(out):
            code = bench_table.main(["bench_table.py", results, self.targets_file])
        return code, out.getvalue()

    def rows(self, text):
        """The table's rows as {what: (value, target, verdict)}."""
        lines = text.strip("\n").split("\n\n")[0].splitlines()
        self.assertTrue(lines[0].startswith("program"), text)
        found = {}
        for line in lines[1:]:
            cells = [c for c in line.split("  ") if c.strip()]
            found[cells[1].strip()] = tuple(c.strip() for c in cells[2:])
        return found

    def test_sized_runs_count_each_size_once_and_give_exponents(self):
        # The asset runs carry "/min_time:1.000": the name without it must not make a second point.
        code, text = self.run_table("bench_host_bench_scaling_assets", "bench_binding_bench_scaling_frame_events")
        self.assertEqual(code, 0, text)
        rows = self.rows(text)
        self.assertEqual(rows["assets growth (4096->16384)"], ("1.21", "<= 1.1", "MISSED"))
        self.assertEqual(rows["frame event growth (4096->16384)"], ("1.09", "<= 1.1", "ok"))
        self.assertIn("BM_GetAssetThenUnloadEach: 1024->4096: 1.06, 4096->16384: 1.21", text)
        self.assertIn("BM_FrameEventAddThenRemoveEach / BM_FrameEventAddThenRemoveEach_Baseline: "
                      "1024: 1.2x, 4096: 1.1x, 16384: 1.3x", text)
        # Sized pairs show in the growth lines, not as rows of their own.
        self.assertFalse([w for w in rows if w.startswith("BM_FrameEvent")], rows)

    def test_every_rule_and_untargeted_pairs(self):
        code, text = self.run_table("bench_engine_bench_tween", "bench_engine_bench_render", "bench_engine_bench_ui")
        self.assertEqual(code, 0, text)
        rows = self.rows(text)
        self.assertEqual(rows["tweens"], ("1.68x", "<= 2.0x", "ok"))
        self.assertEqual(rows["unchanged uploads"], ("0.00", "<= 0.00", "ok"))
        self.assertEqual(rows["unchanged share"], ("1.01 of it", ">= 0.9", "ok"))
        # Code with nothing to do reports its own time, not a ratio to itself doing everything.
        self.assertEqual(rows["ui still pass"], ("61.3 ns (against 892 us)", "<= 1 us", "ok"))
        # A pair without a target line still shows its ratio.
        self.assertEqual(rows["BM_Submit"], ("0.99x", "-", "-"))
        self.assertNotIn("a benchmark this run lacks", rows)
        self.assertIn("engine_bench_ui BM_UiFrame_Baseline: commands=1, rebuilt=5e+03", text)

    def test_broken_runs_are_reported_and_fail(self):
        results = os.path.join(self.folder, "results")
        os.makedirs(results)
        with open(os.path.join(RESULTS, "bench_engine_bench_tween.json")) as f:
            data = json.load(f)
        # A program that died while writing its results.
        with open(os.path.join(results, "bench_engine_bench_cut.json"), "w") as f:
            f.write(json.dumps(data)[:200])
        # A benchmark that reported an error.
        for b in data["benchmarks"]:
            if b["run_name"] == "BM_Tweens":
                b.update(error_occurred=True, error_message="no renderer")
        with open(os.path.join(results, "bench_engine_bench_tween.json"), "w") as f:
            json.dump(data, f)
        # A target naming a counter the run does not report.
        with open(self.targets_file, "a") as f:
            f.write("BM_Tweens_Baseline\t-\tcounter:frames\t>=1\tmissing counter\n")
        out = io.StringIO()
        with redirect_stdout(out):
            code = bench_table.main(["bench_table.py", results, self.targets_file])
        text = out.getvalue()
        self.assertEqual(code, 1)
        broken = text.split("broken:\n")[1]
        self.assertIn("engine_bench_cut: unreadable results", broken)
        self.assertIn("engine_bench_tween: BM_Tweens: no renderer", broken)
        self.assertIn("engine_bench_tween: BM_Tweens_Baseline reports no counter frames", broken)

    def test_the_projects_targets_parse(self):
        targets = bench_table.read_targets(os.path.join(ROOT, "bench", "targets.tsv"))
        self.assertTrue(targets)
        for t in targets:
            self.assertTrue(t.rule in ("time", "throughput", "growth", "cost") or t.rule.startswith("counter:"), t)
            if t.rule in ("time", "throughput"):
                self.assertNotEqual(t.base, "-", t)
            if t.target != "-" and not t.rule.startswith("counter:"):
                float(t.target)


if __name__ == "__main__":
    unittest.main()
