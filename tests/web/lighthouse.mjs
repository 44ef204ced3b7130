// Lighthouse's four scores for the leaderboard page, in Debian's chromium with Lighthouse's own
// mobile throttling: each kind of page three times on a test cloud of 120 players. Prints every
// run and fails when a score is under 100. Run by hand (`tests/web/lighthouse BOARD_CLOUD`):
// a run takes a few minutes, so it is not one of the tests.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import * as chromeLauncher from "chrome-launcher";
import lighthouse from "lighthouse";

const data = mkdtempSync(join(tmpdir(), "board-lighthouse-"));
const cloud = spawn(process.env.BOARD_CLOUD, ["--data", data], { stdio: ["pipe", "pipe", "inherit"] });
const lines = createInterface({ input: cloud.stdout });
const next = () => new Promise((resolve) => lines.once("line", resolve));
const url = (await next()).replace(/\/$/, "");
for (let i = 0; i < 120; ++i) {
  const names = { 4: "ليلى", 30: "Layla", 95: "layla", 60: "Renée Çelik" };
  const done = next();
  cloud.stdin.write(`u${String(i).padStart(3, "0")} ${2000 - i * 10} 1 ${names[i] ?? `Player ${i}`}\n`);
  await done;
}

const categories = ["performance", "accessibility", "best-practices", "seo"];
const pages = ["/", "/?lang=ar", "/leaderboard?name=layla", "/leaderboard?lang=en&me=u090"];
const chrome = await chromeLauncher.launch({
  chromePath: process.env.CHROMIUM,
  chromeFlags: ["--headless=new", "--no-sandbox", "--disable-gpu"],
});
const low = [];
try {
  for (const path of pages) {
    for (let run = 1; run <= 3; ++run) {
      const { lhr } = await lighthouse(url + path, { port: chrome.port, output: "json", logLevel: "error",
                                                     onlyCategories: categories });
      const scores = categories.map((c) => Math.round(lhr.categories[c].score * 100));
      const metric = (id) => `${lhr.audits[id].numericValue.toFixed(0)}`;
      const short = Object.values(lhr.audits).filter((a) => a.score !== null && a.score < 1 &&
                                                             a.scoreDisplayMode !== "informative")
        .map((a) => `${a.id} ${a.score}`);
      console.log(`${path} run ${run}: ${scores.join(" / ")}; first contentful paint ${metric("first-contentful-paint")} ms, ` +
                  `largest ${metric("largest-contentful-paint")} ms, blocking ${metric("total-blocking-time")} ms` +
                  (short.length ? `; short: ${short.join(", ")}` : ""));
      scores.forEach((s, i) => s < 100 && low.push(`${path} run ${run}: ${categories[i]} ${s}`));
    }
  }
} finally {
  await chrome.kill();
  cloud.kill();
  rmSync(data, { recursive: true, force: true });
}
assert.deepEqual(low, []);
