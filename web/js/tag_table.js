// The tag table: one row per tag of the site (<tr data-tag="ID">) with its
// label, x, y and z in metres and the time since it was last heard; a stale
// tag's row is greyed with that time in its tooltip, as in the station.
(function (root) {
  'use strict';
  const T = root.VelaTracks;
  const FIELDS = ['label', 'x', 'y', 'z', 'age'];

  function createTagTable(tbody, t) {
    const rows = new Map();

    function row(id) {
      let entry = rows.get(id);
      if (!entry) {
        const tr = document.createElement('tr');
        tr.dataset.tag = id;
        const cells = {};
        for (const field of FIELDS) {
          const td = document.createElement('td');
          td.dataset.field = field;
          tr.appendChild(td);
          cells[field] = td;
        }
        entry = { tr, cells, text: {}, stale: null };
        rows.set(id, entry);
      }
      return entry;
    }

    function setText(entry, field, text) {
      if (entry.text[field] === text) return;
      entry.text[field] = text;
      entry.cells[field].textContent = text;
    }

    // ids: the site's tags in order; store: the tag records; labelOf(id).
    function update(ids, store, labelOf, now) {
      const wanted = new Set(ids);
      for (const [id, entry] of rows) {
        if (!wanted.has(id)) {
          entry.tr.remove();
          rows.delete(id);
        }
      }
      let previous = null;
      for (const id of ids) {
        const entry = row(id);
        const tag = store.get(id);
        setText(entry, 'label', labelOf(id));
        const located = tag && tag.located;
        // Millimetres, as the station's table.
        setText(entry, 'x', located ? tag.x.toFixed(3) : '');
        setText(entry, 'y', located ? tag.y.toFixed(3) : '');
        setText(entry, 'z', located ? tag.z.toFixed(3) : '');
        const age = located ? now - tag.lastHeard : NaN;
        setText(entry, 'age', located ? T.ageText(age) : '');
        const stale = located && T.isStale(tag, now);
        if (stale !== entry.stale) {
          entry.stale = stale;
          entry.tr.classList.toggle('stale', stale);
        }
        const tip = stale ? t('stale', T.ageText(age)) : '';
        if (entry.tr.title !== tip) entry.tr.title = tip;
        // Keeps the site's order, moving rows only when it changed.
        const expectedPosition = previous ? previous.nextSibling : tbody.firstChild;
        if (expectedPosition !== entry.tr) tbody.insertBefore(entry.tr, expectedPosition);
        previous = entry.tr;
      }
    }

    return { update };
  }

  root.VelaTagTable = { createTagTable };
})(self);
