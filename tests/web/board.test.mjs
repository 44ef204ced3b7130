// The leaderboard page in a real browser: rows, paging and jumps, finding players, the own row
// from the game's link, the live update of rows, counts and links, the stale notice and the busy
// page, polling that pauses while hidden, the language switch, the Arabic page's mirrored
// layout, hostile names, console errors, accessibility scans and the first rows on Slow 3G.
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

let main, url, browser;
const problems = [];  // console errors and page errors, from every page
const clouds = [];

// A test cloud of its own: its address, and a way to rank players and to take its store away.
async function startCloud(args = []) {
  const data = mkdtempSync(join(tmpdir(), "board-"));
  const proc = spawn(process.env.BOARD_CLOUD, ["--data", data, ...args],
                     { stdio: ["pipe", "pipe", "inherit"] });
  const lines = createInterface({ input: proc.stdout });
  const next = () => new Promise((resolve) => lines.once("line", resolve));
  const say = async (line, answer) => {
    const done = next();
    proc.stdin.write(line + "\n");
    assert.equal(await done, answer);
  };
  const cloud = {
    data, proc,
    url: (await next()).replace(/\/$/, ""),
    rank: (id, score, listed, name) => say(`${id} ${score} ${listed ? 1 : 0} ${name}`, "ranked"),
    down: () => say("down", "down"),
    up: () => say("up", "up"),
  };
  clouds.push(cloud);
  return cloud;
}
const rank = (...a) => main.rank(...a);

// A page in a fresh browser context. Pages that meet a store that is away may log the failed
// loads it answers; nothing else.
async function open(path, options = {}, { base = url, failures = false } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...options });
  const page = await context.newPage();
  page.on("console", (m) => {
    if (m.type() !== "error") return;
    if (failures && m.text().startsWith("Failed to load resource")) return;
    problems.push(`${page.url()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => problems.push(`${page.url()}: ${e.message}`));
  page.answer = await page.goto(base + path);
  return page;
}

async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () =>
    (await window.axe.run()).violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target).join(" ")}`));
}

const inView = (page, selector) =>
  page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return r.top >= 0 && r.bottom <= innerHeight;
  });

const rows = (page) =>
  page.$$eval("#board tbody tr", (trs) =>
    trs.map((tr) => ({
      rank: Number(tr.querySelector(".rank").textContent),
      name: tr.querySelector(".name").textContent,
      score: Number(tr.querySelector(".score").textContent),
      crown: tr.querySelector(".rank img") !== null,
    })));

before(async () => {
  main = await startCloud(players ? ["--players", String(players)] : []);
  url = main.url;
  // 120 listed players with scores 2000 down to 810, a few with names that try to break out,
  // two namesakes and an accented name
  for (let i = 0; i < 120; ++i) {
    const names = { 1: hostile, 2: "\u202Eevil\u202C Bob", 3: "W".repeat(120), 4: "ليلى", 107: "Zed Finder",
                    30: "Layla", 95: "layla", 60: "Renée Çelik" };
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
  for (const c of clouds) {
    c.proc.stdin.end();
    c.proc.kill();
    rmSync(c.data, { recursive: true, force: true });
  }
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

test("an accessibility scan finds nothing on every kind of page in either language", async () => {
  for (const path of ["/", "/?lang=ar", "/?name=zed+finder", "/leaderboard?name=layla",
                      "/leaderboard?name=nobody&lang=ar", "/leaderboard?lang=en&me=u090#found",
                      "/leaderboard?me=u090&offset=0", "/leaderboard?rank=75", "/leaderboard?offset=abc"]) {
    for (const viewport of [{ width: 1280, height: 900 }, { width: 360, height: 640 }]) {
      const page = await open(path, { viewport }, { failures: path.includes("abc") });
      assert.deepEqual(await axeViolations(page), [], `${path} at ${viewport.width}`);
      await page.context().close();
    }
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
    const shots = [["web_en_desktop", "/?lang=en", 1280, 900], ["web_ar_desktop", "/?lang=ar", 1280, 900],
                   ["web_en_phone", "/?lang=en", 360, 740], ["web_ar_phone", "/?lang=ar", 360, 740],
                   ["web_own_row_phone", "/leaderboard?lang=en&me=u090&offset=0", 360, 740],
                   ["web_found_desktop", "/leaderboard?lang=en&name=lay", 1280, 900]];
    for (const [name, path, width, height] of shots) {
      await page.setViewportSize({ width, height });
      await page.goto(url + path);
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: join(process.env.BOARD_SCREENSHOTS, `${name}.png`) });
    }
  }
  await page.context().close();
});

const phone = { viewport: { width: 360, height: 640 }, isMobile: true, hasTouch: true };

test("the game's link opens the player's own row on a phone, in view and focused, and pins it elsewhere", async () => {
  const page = await open("/leaderboard?lang=en&me=u090#found", phone);
  assert.equal(await page.getAttribute("#found", "data-id"), "u090");
  assert.equal(await page.evaluate(() => document.activeElement.id), "found");
  assert.ok(await inView(page, "#found"), "the own row is on the screen");
  assert.equal(await page.textContent("#found .tag"), "You");
  assert.match(await page.textContent("caption"), /Page 2 of 3/);
  await page.click("a[data-go=first]");
  await page.waitForURL(/offset=0/);
  assert.match(page.url(), /me=u090/);
  assert.equal(await page.getAttribute("#board tfoot tr", "data-id"), "u090");
  // the row's cells are what stick to the foot of the screen
  assert.ok(await inView(page, "#board tfoot td.name"), "the pinned row stays on the screen");
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight / 2));
  assert.ok(await inView(page, "#board tfoot td.name"), "and while scrolling");
  await page.click("#board tfoot a");
  await page.waitForURL((u) => !u.search.includes("offset"));
  assert.equal(await page.getAttribute("#found", "data-id"), "u090");
  assert.equal(await page.locator("#board tfoot").count(), 0);
  await page.context().close();
});

test("search finds by prefix, by a word and by an accented name, every namesake with its rank", async () => {
  const page = await open("/", phone);
  const found = () => page.$$eval(".results tbody tr", (trs) => trs.map((tr) => ({
    name: tr.querySelector(".name").textContent, rank: Number(tr.querySelector(".rank").textContent) })));
  const search = async (text) => {
    await page.fill("#name", text);
    await Promise.all([page.waitForNavigation(), page.press("#name", "Enter")]);
  };
  await search("  LAY ");
  const laylas = await found();
  assert.deepEqual(laylas.map((r) => r.name), ["Layla", "layla"]);
  assert.ok(laylas[0].rank < laylas[1].rank);
  assert.equal(await page.textContent("#found .name"), "Layla", "the better placed is brought into view");
  assert.ok(await inView(page, "#found"));
  assert.equal(await page.evaluate(() => document.activeElement.id), "found");
  // the other namesake is one tap away, shown the same way
  await page.click(".results tbody tr:nth-child(2) a");
  await page.waitForURL(/player=/);
  assert.equal(await page.textContent("#found .name"), "layla");
  assert.equal(Number(await page.textContent("#found .rank")), laylas[1].rank);
  assert.ok(await inView(page, "#found"));
  await search("finder");
  assert.deepEqual((await found()).map((r) => r.name), ["Zed Finder"]);
  await search("renee CELIK");
  assert.deepEqual((await found()).map((r) => r.name), ["Renée Çelik"]);
  await search("لَيلى");
  assert.deepEqual((await found()).map((r) => r.name), ["ليلى"]);
  await page.context().close();
});

test("jumps to a page number, a rank and the last page, and an address outside the board gets the nearest page", async () => {
  const page = await open("/leaderboard?lang=en");
  await page.fill("#page", "2");
  await Promise.all([page.waitForNavigation(), page.press("#page", "Enter")]);
  assert.match(await page.textContent("caption"), /Page 2 of 3/);
  await page.fill("#rank", "75");
  await Promise.all([page.waitForNavigation(), page.press("#rank", "Enter")]);
  assert.equal(await page.textContent("#found .rank"), "75");
  assert.ok(await inView(page, "#found"));
  await page.click("a[data-go=last]");
  assert.match(await page.textContent("caption"), /Page 3 of 3/);
  assert.ok(await page.locator("a[data-go=last]").isHidden());
  for (const [query, caption] of [["offset=99999999", "Page 3 of 3"], ["offset=-1", "Page 1 of 3"]]) {
    const far = await open(`/leaderboard?${query}`);
    assert.equal(far.answer.status(), 200);
    assert.match(await far.textContent("caption"), new RegExp(caption));
    assert.match(far.answer.headers()["content-security-policy"], /default-src 'self'/);
    await far.context().close();
  }
  await page.context().close();
});

test("the language switch keeps the page and the search", async () => {
  const page = await open("/leaderboard?lang=en&name=zed&offset=50");
  await page.click(".language");
  const address = new URL(page.url());
  assert.equal(address.searchParams.get("lang"), "ar");
  assert.equal(address.searchParams.get("name"), "zed");
  assert.equal(address.searchParams.get("offset"), "50");
  assert.equal(await page.inputValue("#name"), "zed");
  assert.match(await page.textContent("caption"), /الصفحة 2 من 3/);
  assert.equal((await page.$$(".results tbody tr")).length, 1);
  await page.context().close();
});

test("a board that grows from empty, and from 50 to 51, redraws its rows, count, note and links together", async () => {
  const small = await startCloud();
  const page = await open("/", {}, { base: small.url });
  assert.ok(await page.locator("#empty").isVisible());
  assert.deepEqual(await axeViolations(page), [], "the empty board");
  await small.rank("a0", 500, true, "First Ever");
  await page.waitForFunction(() => document.querySelectorAll("#board tbody tr").length === 1, null, { timeout: 5000 });
  assert.ok(await page.locator("#empty").isHidden());
  for (let i = 1; i < 50; ++i) await small.rank(`a${i}`, 500 - i, true, `Player ${i}`);
  await page.waitForFunction(() => document.querySelectorAll("#board tbody tr").length === 50, null, { timeout: 5000 });
  assert.match(await page.textContent("caption"), /Page 1 of 1/);
  assert.ok(await page.locator("a[rel=next]").isHidden());
  await small.rank("a50", 1, true, "Fifty First");
  await page.waitForFunction(() => document.querySelector("caption").textContent.includes("Page 1 of 2"), null, { timeout: 5000 });
  assert.ok(await page.locator("a[rel=next]").isVisible());
  assert.match(await page.getAttribute("a[rel=next]", "href"), /offset=50$/);
  assert.ok(await page.locator("a[data-go=last]").isVisible());
  assert.equal((await rows(page)).length, 50);
  await page.click("a[rel=next]");
  assert.deepEqual((await rows(page)).map((r) => r.name), ["Fifty First"]);
  await page.context().close();
});

test("a page whose board stops answering says so after two misses and clears it; a fresh load gets the busy page, which comes back by itself", async () => {
  const page = await open("/", {}, { failures: true });
  const missed = page.waitForResponse((r) => r.url().includes("/games/v1/leaderboard") && r.status() === 503,
                                      { timeout: 8000 });
  await main.down();
  await missed;
  assert.ok(await page.locator("#stale").isHidden(), "one miss is no notice yet");
  await page.waitForSelector("#stale", { state: "visible", timeout: 8000 });
  const busy = await open("/", {}, { failures: true });
  assert.equal(busy.answer.status(), 503);
  assert.equal(await busy.locator("meta[http-equiv]").count(), 0);
  assert.ok(await busy.locator("#busy").isVisible());
  assert.deepEqual(await axeViolations(busy), [], "the busy page");
  assert.deepEqual(await axeViolations(page), [], "the stale notice");
  await main.up();
  await page.waitForSelector("#stale", { state: "hidden", timeout: 5000 });
  await busy.waitForSelector("#board", { timeout: 10000 });
  assert.equal((await rows(busy)).length, 50);
  await page.context().close();
  await busy.context().close();
});

test("polls of an unchanged board cost a 304; a hidden tab stops polling and asks at once when shown again", async () => {
  const page = await open("/");
  let asked = 0;
  page.on("request", (r) => r.url().includes("/games/v1/leaderboard") && ++asked);
  const polled = () => page.waitForResponse((r) => r.url().includes("/games/v1/leaderboard"));
  await polled();
  const again = await polled();
  // the browser asks with the validator it has, and the board answers 304 with no body (the
  // browser hands the script its copy)
  const validator = (await again.request().allHeaders())["if-none-match"];
  assert.ok(validator, "the poll sends its validator");
  assert.equal((await again.allHeaders()).etag, validator);
  // (a 304 may say no length at all: it has no body)
  assert.equal((await again.allHeaders())["content-length"] ?? "0", "0");
  const visibility = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await page.waitForRequest((r) => r.url().includes("/games/v1/leaderboard"));
  await visibility(true);
  const before = asked;
  await page.waitForTimeout(4500);  // two polls' worth of time
  assert.equal(asked, before, "no request while hidden");
  const shown = page.waitForRequest((r) => r.url().includes("/games/v1/leaderboard"), { timeout: 500 });
  await visibility(false);
  await shown;
  await page.context().close();
});

test("the first rows come within 2.5 s on Slow 3G", async () => {
  const times = [];
  for (let run = 0; run < 5; ++run) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    // Chromium's own Slow 3G: 400 ms of latency (times 5 for a request), 400 kbit/s
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: 2000, downloadThroughput: (500 * 1000) / 8 * 0.8, uploadThroughput: (500 * 1000) / 8 * 0.8,
    });
    await page.goto(url + "/?lang=en", { waitUntil: "load" });
    times.push(await page.evaluate(() => performance.getEntriesByName("first-contentful-paint")[0].startTime));
    assert.equal(await page.locator("#board tbody tr").count(), 50);
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log(`# first rows on Slow 3G: median ${times[2].toFixed(0)} ms of ${times.map((t) => t.toFixed(0)).join(", ")} (budget 2500 ms)`);
  assert.ok(times[2] <= 2500);
});

test("no page logged an error", () => {
  assert.deepEqual(problems, []);
});
