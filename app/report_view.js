// The 3D view of a Tarvenholm report: the bodies, their centres and the
// waterplane, drawn with three.js from the scene the page carries. Orbit
// with the left button, zoom with the wheel, pan with the right button;
// clicking a body names it with its mass and volume.
(function () {
  'use strict';
  var holder = document.getElementById('view');
  var data = JSON.parse(document.getElementById('scene').textContent);

  function decode(text, Type) {
    var bytes = atob(text);
    var buffer = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; ++i) buffer[i] = bytes.charCodeAt(i);
    return new Type(buffer.buffer);
  }
  function vector(v) { return new THREE.Vector3(v[0], v[1], v[2]); }
  function relative(v) { return vector(v).sub(vector(data.origin)); }

  var renderer = new THREE.WebGLRenderer({antialias: true,
                                          preserveDrawingBuffer: true});
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setClearColor(0xf4f6f8);
  holder.appendChild(renderer.domElement);
  var scene = new THREE.Scene();
  scene.add(new THREE.AmbientLight(0xffffff, 0.45));
  var sun = new THREE.DirectionalLight(0xffffff, 0.7);
  scene.add(sun);

  // The model turns about the origin (G) so that the water's normal points
  // up the screen; `upright` takes the model's up axis there.
  var pivot = new THREE.Group();
  scene.add(pivot);
  var upright = new THREE.Quaternion().setFromUnitVectors(
      vector(data.up).normalize(), new THREE.Vector3(0, 1, 0));

  var colours = [0x4f7cac, 0xc0843d, 0x5e9c76, 0x9a6fb0, 0xb65c5c, 0x5fa3a8];
  var meshes = [];
  var box = new THREE.Box3();
  data.bodies.forEach(function (body, i) {
    var geometry;
    if (body.vertices) {
      geometry = new THREE.BufferGeometry();
      geometry.setAttribute('position', new THREE.BufferAttribute(
          decode(body.vertices, Float32Array), 3));
      geometry.setIndex(new THREE.BufferAttribute(
          decode(body.corners, Uint32Array), 1));
      geometry.computeVertexNormals();
    } else {
      geometry = new THREE.SphereBufferGeometry(1, 16, 12);
    }
    var mesh = new THREE.Mesh(geometry, new THREE.MeshLambertMaterial({
      color: colours[i % colours.length], side: THREE.DoubleSide}));
    if (!body.vertices) mesh.position.copy(relative(body.centroid));
    mesh.userData.body = i;
    pivot.add(mesh);
    meshes.push(mesh);
    geometry.computeBoundingBox();
    box.union(geometry.boundingBox.clone().translate(mesh.position));
  });
  if (box.isEmpty()) box.expandByPoint(new THREE.Vector3());
  var size = box.getSize(new THREE.Vector3()).length() || 1;
  // Bodies without geometry show as spheres of a hundredth of the model.
  meshes.forEach(function (mesh, i) {
    if (!data.bodies[i].vertices) mesh.scale.setScalar(size / 100);
  });

  var markers = [];
  function addMarker(marker, colour) {
    var dot = new THREE.Mesh(new THREE.SphereBufferGeometry(size / 150, 16, 12),
                             new THREE.MeshBasicMaterial({color: colour,
                                                          depthTest: false}));
    dot.renderOrder = 2;
    dot.position.copy(relative(marker.point));
    pivot.add(dot);
    var label = document.createElement('span');
    label.className = 'marker';
    label.textContent = marker.label;
    label.title = marker.name;
    holder.appendChild(label);
    var entry = {dot: dot, label: label};
    markers.push(entry);
    return entry;
  }
  data.markers.forEach(function (m) { addMarker(m, 0x202020); });

  var water = new THREE.Mesh(
      new THREE.PlaneBufferGeometry(size * 2, size * 2),
      new THREE.MeshBasicMaterial({color: 0x3b8fd0, transparent: true,
                                   opacity: 0.3, side: THREE.DoubleSide,
                                   depthWrite: false}));
  water.rotation.x = -Math.PI / 2;
  water.renderOrder = 1;
  water.visible = false;
  scene.add(water);
  var poseMarkers = [];

  var camera = new THREE.PerspectiveCamera(35, 1, size / 1000, size * 100);
  camera.position.set(size * 0.8, size * 0.45, size * 0.95);
  var centre = box.getCenter(new THREE.Vector3()).applyQuaternion(upright);
  var controls = new THREE.OrbitControls(camera, renderer.domElement);
  controls.target.copy(centre);
  camera.position.add(centre);
  controls.addEventListener('change', render);

  function showPose(index) {
    var pose = data.poses[index];
    var turn = upright.clone();
    if (pose) {
      var normal = vector(pose.water_normal).normalize().applyQuaternion(upright);
      turn.premultiply(new THREE.Quaternion().setFromUnitVectors(
          normal, new THREE.Vector3(0, 1, 0)));
      water.visible = true;
      water.position.set(centre.x, vector(pose.water_normal).normalize()
          .dot(relative(pose.water_point)), centre.z);
    }
    pivot.quaternion.copy(turn);
    poseMarkers.forEach(function (m) {
      pivot.remove(m.dot);
      holder.removeChild(m.label);
      markers.splice(markers.indexOf(m), 1);
    });
    poseMarkers = pose ? pose.markers.map(function (m) {
      return addMarker(m, 0xc03030);
    }) : [];
    var caption = document.getElementById('pose');
    if (caption) caption.textContent = pose ? pose.label : '';
    render();
  }

  function resize() {
    var width = holder.clientWidth, height = holder.clientHeight;
    renderer.setSize(width, height);
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
    render();
  }

  function screenOf(point) {
    var p = point.clone().project(camera);
    return {x: (p.x + 1) / 2 * holder.clientWidth,
            y: (1 - p.y) / 2 * holder.clientHeight};
  }

  function render() {
    sun.position.copy(camera.position).add(new THREE.Vector3(0, size, 0));
    renderer.render(scene, camera);
    markers.forEach(function (m) {
      var at = screenOf(m.dot.getWorldPosition(new THREE.Vector3()));
      m.label.style.left = at.x + 'px';
      m.label.style.top = at.y + 'px';
    });
  }

  var raycaster = new THREE.Raycaster();
  function bodyAt(x, y) {
    var rect = renderer.domElement.getBoundingClientRect();
    var ndc = new THREE.Vector2((x - rect.left) / rect.width * 2 - 1,
                                1 - (y - rect.top) / rect.height * 2);
    raycaster.setFromCamera(ndc, camera);
    var hits = raycaster.intersectObjects(meshes);
    return hits.length ? hits[0].object.userData.body : -1;
  }
  var picked = document.getElementById('picked');
  function pick(index) {
    meshes.forEach(function (mesh, i) {
      mesh.material.emissive.setHex(i === index ? 0x553300 : 0);
    });
    if (index < 0) {
      picked.textContent = 'Click a body to see its name, mass and volume.';
    } else {
      var body = data.bodies[index];
      picked.textContent = body.name + ': mass ' +
          Number(body.mass.toPrecision(6)) + ' kg, volume ' +
          Number(body.volume.toPrecision(6)) + ' m³';
    }
    render();
  }
  var down = null;
  renderer.domElement.addEventListener('pointerdown', function (e) {
    down = {x: e.clientX, y: e.clientY};
  });
  renderer.domElement.addEventListener('pointerup', function (e) {
    if (down && Math.abs(e.clientX - down.x) + Math.abs(e.clientY - down.y) < 4)
      pick(bodyAt(e.clientX, e.clientY));
    down = null;
  });

  var slider = document.getElementById('poses');
  if (data.poses.length > 1) {
    slider.max = data.poses.length - 1;
    slider.value = data.initial_pose;
    slider.hidden = false;
    slider.addEventListener('input', function () {
      showPose(Number(slider.value));
    });
  }
  window.addEventListener('resize', resize);
  resize();
  showPose(data.initial_pose);
  pick(-1);

  // For the browser test: a point in the page where body `index` is the
  // first thing under the pointer, or null when none of it shows.
  window.tarvenholmView = {
    pointOn: function (index) {
      var rect = renderer.domElement.getBoundingClientRect();
      var mesh = meshes[index];
      var position = mesh.geometry.getAttribute('position');
      var step = Math.max(1, Math.floor(position.count / 400));
      for (var v = 0; v < position.count; v += step) {
        var p = new THREE.Vector3().fromBufferAttribute(position, v);
        // A little inside the surface, towards the body's middle.
        var middle = mesh.geometry.boundingBox.getCenter(new THREE.Vector3());
        p.lerp(middle, 0.02);
        var at = screenOf(mesh.localToWorld(p));
        var x = rect.left + at.x, y = rect.top + at.y;
        if (at.x < 0 || at.y < 0 || at.x > rect.width || at.y > rect.height)
          continue;
        if (bodyAt(x, y) === index) return {x: x, y: y};
      }
      return null;
    }
  };
})();
