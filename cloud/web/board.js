// Keeps the shown page of the leaderboard current: every two seconds it asks the games
// service for the same rows and redraws them, names always set as text.
"use strict";
(function () {
  const table = document.getElementById("board");
  if (!table || !window.fetch) return;
  const body = table.tBodies[0];
  const offset = Number(table.dataset.offset);
  const rows = Number(table.dataset.rows);
  const found = document.getElementById("found");
  const foundId = found ? found.dataset.id : null;
  const url = "/games/v1/leaderboard?offset=" + offset + "&limit=" + rows;
  let last = "";

  function cell(className, text) {
    const td = document.createElement("td");
    td.className = className;
    td.textContent = text;
    return td;
  }

  function row(entry) {
    const tr = document.createElement("tr");
    const rank = cell("rank", String(entry.rank));
    if (entry.rank === 1) {
      tr.className = "first";
      const crown = document.createElement("img");
      crown.src = "/web/crown.svg";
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
    if (foundId !== null && entry.playerId === foundId) {
      tr.id = "found";
      tr.classList.add("found");
      tr.setAttribute("aria-current", "true");
      tr.dataset.id = foundId;
    }
    tr.append(rank, name, cell("score", String(entry.score)));
    return tr;
  }

  async function refresh() {
    try {
      const answer = await fetch(url, { cache: "no-store" });
      if (!answer.ok) return;
      const text = await answer.text();
      if (text === last) return;
      last = text;
      body.replaceChildren(...JSON.parse(text).entries.map(row));
      table.dataset.updated = String(Date.now());
    } catch (e) {
      // offline for a moment: the rows shown stay until the next try
    }
  }

  setInterval(refresh, 2000);
})();
