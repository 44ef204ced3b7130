// Keeps the shown page of the leaderboard true while it is open: every two seconds, while the
// tab is in sight, it asks the games service for the page's rows (a 304 when nothing changed)
// and, when they changed, draws the rows, the page count, the empty note and the paging links
// again together. Two misses in a row show a notice that the rows may be old; the next answer
// takes it away. On the busy page it asks until the board answers, then loads the page again.
// Names are always set as text.
"use strict";
(function () {
  const every = 2000;

  if (document.getElementById("busy")) {
    let wait = every;
    const again = async () => {
      if (document.hidden) {
        document.addEventListener("visibilitychange", again, { once: true });
        return;
      }
      try {
        const answer = await fetch("/games/v1/leaderboard?limit=0", { cache: "no-store" });
        if (answer.ok) return location.reload();
      } catch (e) {
        // still away: ask again later
      }
      wait = Math.min(wait * 2, 30000);
      setTimeout(again, wait);
    };
    setTimeout(again, wait);
    return;
  }

  const table = document.getElementById("board");
  if (!table || !window.fetch) return;
  const d = table.dataset;
  const rows = Number(d.rows);
  const marked = d.marked || null;
  const markedAt = d.markedAt === undefined ? -1 : Number(d.markedAt);
  const me = d.me || null;
  const stale = document.getElementById("stale");
  const empty = document.getElementById("empty");
  let offset = Number(d.offset);
  let last = null;
  let misses = 0;
  let timer = 0;
  let asking = false;

  const found = document.getElementById("found");
  if (found) {
    found.scrollIntoView({ block: "center" });
    found.focus({ preventScroll: true });
  }

  function cell(className, text) {
    const td = document.createElement("td");
    td.className = className;
    td.textContent = text;
    return td;
  }

  function row(entry, at) {
    const tr = document.createElement("tr");
    tr.dataset.id = entry.playerId;
    const rank = cell("rank", String(entry.rank));
    if (entry.rank === 1) {
      tr.classList.add("first");
      const crown = document.createElement("img");
      crown.src = d.crown;
      crown.alt = "";
      crown.width = 24;
      crown.height = 20;
      rank.prepend(crown);
    }
    const name = document.createElement("td");
    name.className = "name";
    const bdi = document.createElement("bdi");
    bdi.textContent = entry.name;
    name.append(bdi);
    if (me !== null && entry.playerId === me) {
      tr.classList.add("me");
      const tag = document.createElement("span");
      tag.className = "tag";
      tag.textContent = d.you;
      name.append(" ", tag);
    }
    if (markedAt >= 0 ? at === markedAt : marked !== null && entry.playerId === marked) {
      tr.id = "found";
      tr.tabIndex = -1;
      tr.classList.add("found");
      tr.setAttribute("aria-current", "true");
    }
    tr.append(rank, name, cell("score", String(entry.score)));
    return tr;
  }

  function draw(board) {
    const pages = Math.max(1, Math.ceil(board.listed / rows));
    const lastOffset = (pages - 1) * rows;
    if (offset > lastOffset) {
      // the board shrank under this page: show its new last page
      offset = lastOffset;
      return false;
    }
    const focused = document.activeElement && document.activeElement.id === "found";
    table.tBodies[0].replaceChildren(...board.entries.map((e, i) => row(e, offset + i)));
    if (focused) document.getElementById("found")?.focus({ preventScroll: true });
    table.caption.textContent = d.count
      .replace("{page}", String(offset / rows + 1))
      .replace("{pages}", String(pages));
    empty.hidden = board.listed > 0;
    const targets = {
      first: [0, offset > 0],
      prev: [Math.max(0, offset - rows), offset > 0],
      next: [Math.min(lastOffset, offset + rows), offset < lastOffset],
      last: [lastOffset, offset < lastOffset],
    };
    for (const a of document.querySelectorAll("a[data-go]")) {
      const [to, shown] = targets[a.dataset.go];
      a.href = d.link + to;
      a.hidden = !shown;
    }
    const page = document.getElementById("page");
    if (page) page.max = String(pages);
    if (table.tFoot) table.tFoot.hidden = board.entries.some((e) => e.playerId === me);
    d.listed = String(board.listed);
    return true;
  }

  async function ask() {
    asking = true;
    try {
      const answer = await fetch(d.poll + offset, { cache: "no-cache" });
      if (!answer.ok) throw new Error(String(answer.status));
      const text = await answer.text();
      misses = 0;
      stale.hidden = true;
      if (text !== last) last = draw(JSON.parse(text)) ? text : null;
    } catch (e) {
      misses += 1;
      if (misses >= 2) stale.hidden = false;
    }
    asking = false;
    later();
  }

  function later() {
    clearTimeout(timer);
    if (!document.hidden) timer = setTimeout(ask, last === null && misses === 0 ? 0 : every);
  }

  document.addEventListener("visibilitychange", () => {
    clearTimeout(timer);
    if (!document.hidden && !asking) ask();
  });
  last = "";
  later();
})();
