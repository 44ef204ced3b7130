// The leaderboard page in a real browser: rows, paging, finding a player, the live update,
// the Arabic page's mirrored layout, hostile names, console errors and an accessibility scan.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const axeSource = readFileSync(join(here, "node_modules/axe-core/axe.min.js"), "utf8");
const hostile = "<img src=x onerror=window.pwned=1>";
const players = Number(process.env.BOARD_PLAYERS || 0);

let cloud, lines, url, browser, data;
const problems = [];  // console errors and page errors, from every page

function ranked() {
  return new Promise((resolve) => lines.once("line", resolve));
}
async function rank(id, score, listed, name) {
  const done = ranked();
  cloud.stdin.write(`${id} ${score} ${listed ? 1 : 0} ${name}\n`);
  assert.equal(await done, "ranked");
}

async function open(path, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
  const page = await context.newPage();
  page.on("console", (m) => m.type() === "error" && problems.push(`${page.url()}: ${m.text()}`));
  page.on("pageerror", (e) => problems.push(`${page.url()}: ${e.message}`));
  await page.goto(url + path);
  return page;
}

const rows = (page) =>
  page.$$eval("#board tbody tr", (trs) =>
    trs.map((tr) => ({
      rank: Number(tr.querySelector(".rank").textContent),
      name: tr.querySelector(".name").textContent,
      score: Number(tr.querySelector(".score").textContent),
      crown: tr.querySelector(".rank img") !== null,
    })));

before(async () => {
  data = mkdtempSync(join(tmpdir(), "board-"));
  const args = ["--data", data];
  if (players) args.push("--players", String(players));
  cloud = spawn(process.env.BOARD_CLOUD, args, { stdio: ["pipe", "pipe", "inherit"] });
  lines = createInterface({ input: cloud.stdout });
  url = (await ranked()).replace(/\/$/, "");
  // 120 listed players with scores 2000 down to 810, a few with names that try to break out
  for (let i = 0; i < 120; ++i) {
    const names = { 1: hostile, 2: "\u202Eevil\u202C Bob", 3: "W".repeat(120), 4: "ليلى", 107: "Zed Finder" };
    await rank(`u${String(i).padStart(3, "0")}`, players ? 200000 - i * 10 : 2000 - i * 10, true,
               names[i] ?? `Player ${i}`);
  }
  await rank("hidden", 999999, false, "Hidden Player");
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
});

after(async () => {
  await browser?.close();
  cloud?.stdin.end();
  cloud?.kill();
  if (data) rmSync(data, { recursive: true, force: true });
});

test("the first page lists the top 50 in rank order, the crown on first place", async () => {
  const page = await open("/");
  const shown = await rows(page);
  assert.equal(shown.length, 50);
  assert.deepEqual(shown.map((r) => r.rank), Array.from({ length: 50 }, (_, i) => i + 1));
  for (let i = 1; i < shown.length; ++i) assert.ok(shown[i - 1].score >= shown[i].score);
  assert.deepEqual(shown.map((r) => r.crown).indexOf(true), 0);
  assert.equal(shown.filter((r) => r.crown).length, 1);
  assert.equal(await page.locator("text=Hidden Player").count(), 0, "unlisted players never appear");
  assert.equal(await page.getAttribute("html", "dir"), "ltr");
  await page.context().close();
});

test("next and previous pages work without script", async () => {
  const page = await open("/leaderboard", { javaScriptEnabled: false });
  await page.click("a[rel=next]");
  assert.deepEqual((await rows(page)).map((r) => r.rank).slice(0, 2), [51, 52]);
  await page.click("a[rel=next]");
  const last = await rows(page);
  assert.equal(last.length, 20);
  assert.equal(await page.locator("a[rel=next]").isHidden(), true);
  await page.click("a[rel=prev]");
  assert.equal((await rows(page))[0].rank, 51);
  await page.context().close();
});

test("finding a player by name jumps to their page and marks their row", async () => {
  const page = await open("/");
  await page.fill("#name", "zed finder");
  await page.press("#name", "Enter");
  await page.waitForURL(/name=/);
  assert.match(await page.textContent("caption"), /Page 3 of 3/);
  assert.equal(await page.textContent("#found .name"), "Zed Finder");
  await page.fill("#name", "Hidden Player");
  await page.press("#name", "Enter");
  await page.waitForURL(/Hidden/);
  assert.equal(await page.locator(".note[role=status]:not([hidden])").count(), 1);
  assert.equal(await page.locator("#found").count(), 0);
  await page.context().close();
});

test("a new verified score appears without a reload within 5 s", async () => {
  const page = await open("/");
  await page.evaluate(() => (window.notReloaded = true));
  const start = Date.now();
  await rank("live", players ? 300000 : 5000, true, "Live Star");
  await page.waitForFunction(
    () => document.querySelector("#board tbody tr .name")?.textContent === "Live Star",
    null, { timeout: 5000 });
  console.log(`# live update shown after ${Date.now() - start} ms (budget 5000 ms)`);
  assert.equal(await page.evaluate(() => window.notReloaded), true);
  const shown = await rows(page);
  assert.equal(shown[0].crown, true);
  assert.equal(shown.filter((r) => r.crown).length, 1);
  await page.context().close();
});

test("the Arabic page is right to left and mirrored", async () => {
  for (const page of [await open("/?lang=ar"),
                      await open("/", { locale: "ar", extraHTTPHeaders: { "Accept-Language": "ar,en;q=0.5" } })]) {
    assert.equal(await page.getAttribute("html", "dir"), "rtl");
    assert.equal(await page.getAttribute("html", "lang"), "ar");
    const layout = await page.evaluate(() => {
      const box = (s) => document.querySelector(s).getBoundingClientRect();
      return {
        direction: getComputedStyle(document.querySelector("#board")).direction,
        rank: box("#board tbody tr .rank"), name: box("#board tbody tr .name"),
        title: box(".top h1"), logo: box(".top img"), language: box(".language"),
        next: box("a[rel=next]"), last: box("a[data-go=last]"), caption: getComputedStyle(document.querySelector("caption")).textAlign,
        header: document.querySelector("th").textContent,
      };
    });
    assert.equal(layout.direction, "rtl");
    assert.ok(layout.rank.left > layout.name.left, "the rank column stands on the right");
    assert.ok(layout.logo.left > layout.title.left, "the art stands at the right of the title");
    assert.ok(layout.language.left < layout.title.left, "the switch stands at the left");
    assert.ok(layout.next.right < 640 && layout.last.right <= layout.next.left,
              "the next and last pages lie to the left");
    assert.equal(layout.header, "المركز");
    await page.click(".language");
    assert.equal(await page.getAttribute("html", "dir"), "ltr");
    await page.context().close();
  }
});

test("hostile names stay text and break nothing", async () => {
  const page = await open("/");
  await page.waitForTimeout(2500);  // past a live refresh, which draws the rows again
  const names = await page.$$eval("#board .name", (tds) => tds.map((td) => td.textContent));
  assert.ok(names.includes(hostile));
  assert.equal(await page.locator("#board .name img").count(), 0);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  const layout = await page.evaluate(() => ({
    page: document.documentElement.scrollWidth, view: innerWidth,
    bob: getComputedStyle(document.querySelectorAll("#board .name bdi")[2]).unicodeBidi,
    long: document.querySelector("#board tbody tr:nth-child(4) .score").getBoundingClientRect().right,
  }));
  assert.ok(layout.page <= layout.view, "no name widens the page");
  assert.equal(layout.bob, "isolate");
  assert.ok(layout.long <= layout.view, "the score beside the longest name stays in sight");
  await page.setViewportSize({ width: 360, height: 740 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360),
            "a 360-pixel phone needs no sideways scrolling");
  await page.context().close();
});

test("an accessibility scan finds nothing serious in either language", async () => {
  for (const path of ["/", "/?lang=ar", "/?name=zed+finder"]) {
    const page = await open(path);
    await page.evaluate(axeSource);
    const found = await page.evaluate(async () =>
      (await window.axe.run()).violations.filter((v) => ["serious", "critical"].includes(v.impact))
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`));
    assert.deepEqual(found, [], path);
    await page.context().close();
  }
});

test("the page is light and quick", async () => {
  const page = await open("/");
  const figures = await page.evaluate(() => {
    const nav = performance.getEntriesByType("navigation")[0];
    const bytes = [nav, ...performance.getEntriesByType("resource")]
      .reduce((sum, e) => sum + e.transferSize, 0);
    return { firstByte: nav.responseStart - nav.requestStart, ready: nav.domContentLoadedEventEnd - nav.startTime, bytes };
  });
  console.log(`# first byte ${figures.firstByte.toFixed(1)} ms (budget 50), ready ${figures.ready.toFixed(1)} ms (budget 300), ` +
              `weight ${(figures.bytes / 1024).toFixed(1)} KB (budget 100)`);
  assert.ok(figures.bytes <= 100 * 1024);
  if (process.env.BOARD_SCREENSHOTS) {
    mkdirSync(process.env.BOARD_SCREENSHOTS, { recursive: true });
    for (const [lang, width, height] of [["en", 1280, 900], ["ar", 1280, 900], ["en", 360, 740], ["ar", 360, 740]]) {
      await page.setViewportSize({ width, height });
      await page.goto(`${url}/?lang=${lang}`);
      await page.screenshot({ path: join(process.env.BOARD_SCREENSHOTS, `web_${lang}_${width < 500 ? "phone" : "desktop"}.png`) });
    }
  }
  await page.context().close();
});

test("no page logged an error", () => {
  assert.deepEqual(problems, []);
});
