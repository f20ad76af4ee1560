// The 3-D camera: a focus point, a distance and two angles, turned into the graphics object's
// eye point and view matrix each frame.
#pragma once

#include "platform/dxm.h"

class CDirectGraphics;

class CCamera3D {
 public:
  // Focus at the origin, distance 1000, azimuth 121, elevation 30; the graphics object learns
  // of the camera.
  explicit CCamera3D(CDirectGraphics* graphics);
  ~CCamera3D();
  CCamera3D(const CCamera3D&) = delete;
  CCamera3D& operator=(const CCamera3D&) = delete;

  void SetFocusPoint(float x, float y, float z);
  // Degrees; the elevation is kept within -89.9..89.9.
  void SetEyeAngles(float distance, float azimuth, float elevation);
  dxm::Vec3 GetFocusPoint() const { return m_focus; }
  // The eye of the last UpdateView.
  dxm::Vec3 GetEyePosition() const { return m_eye; }
  void GetEyeAngles(float* distance, float* azimuth, float* elevation) const;

  // The eye from the angles, and the graphics object's eye and view matrix from it; the device
  // gets the view at the next BeginScene or SetViewport.
  void UpdateView();
  // Called every frame; the camera stays as it is.
  void Update() {}

 private:
  dxm::Vec3 m_focus;
  dxm::Vec3 m_eye;
  float m_distance = 1000.0f;
  float m_azimuth = 121.0f;
  float m_elevation = 30.0f;
  CDirectGraphics* m_pGraphics;
};

// The camera while it exists: set by its constructor, cleared by its destructor.
extern CCamera3D* g_pCamera3D;
