// The zones of the site by name, and the latest zone events (newest first).
(function (root) {
  'use strict';
  const MAX_EVENTS = 12;

  function createZonePanel(zoneList, eventList, t) {
    let events = [];

    function showZones(zones) {
      zoneList.textContent = '';
      if (!zones || zones.length === 0) {
        const li = document.createElement('li');
        li.className = 'empty';
        li.textContent = t('noZones');
        zoneList.appendChild(li);
        return;
      }
      for (const zone of zones) {
        const li = document.createElement('li');
        li.dataset.zone = zone.id;
        li.textContent = zone.name;
        zoneList.appendChild(li);
      }
    }

    // event: a parsed fence event; zoneName and tagLabel name its parts.
    function addEvent(event, zoneName, tagLabel) {
      events.unshift({ event, zoneName, tagLabel });
      events = events.slice(0, MAX_EVENTS);
      render();
    }

    function clearEvents() {
      events = [];
      render();
    }

    function render() {
      eventList.textContent = '';
      for (const { event, zoneName, tagLabel } of events) {
        const li = document.createElement('li');
        li.dataset.type = event.type;
        const time = document.createElement('time');
        const when = isFinite(event.time) ? new Date(event.time) : null;
        time.textContent = when ? when.toLocaleTimeString() : '';
        if (when) time.dateTime = when.toISOString();
        li.appendChild(time);
        li.appendChild(document.createTextNode(' ' + t(event.type === 'entry' ? 'entered' : 'left', tagLabel, zoneName)));
        eventList.appendChild(li);
      }
    }

    return { showZones, addEvent, clearEvents };
  }

  root.VelaZonePanel = { createZonePanel };
})(self);
